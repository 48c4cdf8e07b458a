#include "shell/info.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "runtime/core/expression_stack.h"
#include "shell/tests/driving.h"
#include "windows/info_window.h"

namespace fleetscan::shell {

namespace {

using namespace windows::info_window;  // the info window's id and controls

// Every test starts from a runtime without windows.
using Info = testsupport::WindowTest;

using shell::testing::ClickAsUser;
using shell::testing::IdleScript;

const QString kInfoText =
    "This simple demo shows how easy it is to integrate the Fleetscan text retrieval kit with Tessaro for "
    "Windows. It uses a gauge VBX and Fleetscan. First create a random file with Create then choose Fleetscan "
    "to do some searching. See Read.me for more info. Have fun!!!";

// The info text as its field shows it, trailing blanks of the 300-character
// variable left out.
QString ShownText() {
  QWidget* field = shell::testing::Control(kId, kInfoTextField);
  return field ? field->property("plainText").toString().remove(QRegularExpression(" +$")) : QString();
}

// Runs INFO through `steps`, "OK" pressed at each wait after them; answers
// how often its loop waited.
int RunInfo(std::vector<IdleScript::Step> steps) {
  const IdleScript script(std::move(steps), [] { ClickAsUser(kId, kOkButton); });
  INFO();
  EXPECT_EQ(rt::ExpressionStackDepth(), 0u);
  EXPECT_EQ(rt::testing::FindWindow(kId), nullptr) << "the info window is not released";
  return script.waits();
}

TEST_F(Info, ShowsTheTextBuiltFromItsPiecesReadOnly) {
  QString shown;
  bool readOnly = false;
  RunInfo({[&] {
    shown = ShownText();
    readOnly = shell::testing::Control(kId, kInfoTextField)->property("readOnly").toBool();
    ClickAsUser(kId, kOkButton);
  }});
  EXPECT_EQ(shown.size(), 266);
  EXPECT_EQ(shown, kInfoText);
  EXPECT_TRUE(readOnly);
  // Where the stored pieces meet: no blank or break added, none lost.
  for (const char* join : {"choose Fleetscan to do some searching", "integrate the", "for Windows.",
                           "First create", "info. Have"}) {
    EXPECT_TRUE(shown.contains(join)) << join;
  }
}

TEST_F(Info, ASecondCallShowsTheSameText) {
  QString first, second;
  RunInfo({[&] {
    first = ShownText();
    ClickAsUser(kId, kOkButton);
  }});
  RunInfo({[&] {
    second = ShownText();
    ClickAsUser(kId, kOkButton);
  }});
  EXPECT_EQ(first, kInfoText);
  EXPECT_EQ(second, first);
}

TEST_F(Info, OkEndsItOnTheFirstPress) { EXPECT_EQ(RunInfo({}), 1); }

TEST_F(Info, ClosingTheWindowEndsItJustTheSame) {
  const IdleScript script({}, [] { shell::testing::CloseAsUser(kId); });
  INFO();
  EXPECT_EQ(rt::testing::FindWindow(kId), nullptr);
}

}  // namespace

}  // namespace fleetscan::shell
