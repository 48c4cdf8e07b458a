#include "procedures/show_info.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/core/expression_stack.h"
#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"
#include "windows/info_window.h"

namespace fleetscan::procedures {

namespace {

using namespace windows::info_window;  // the info window's id and controls

// Every test starts from a runtime without windows.
using Info = testsupport::WindowTest;

using testsupport::ClickAsUser;
using testsupport::ScriptedUser;
using Step = std::function<void()>;

const QString kInfoText =
    "This simple demo shows how easy it is to integrate the Fleetscan text retrieval kit with Tessaro for "
    "Windows. It uses a gauge VBX and Fleetscan. First create a random file with Create then choose Fleetscan "
    "to do some searching. See Read.me for more info. Have fun!!!";

// The info text as its field shows it, trailing blanks of the 300-character
// variable left out.
QString ShownText() {
  const QWidget& field = testsupport::RequireControl(kId, kInfoTextField);
  return field.property("plainText").toString().remove(QRegularExpression(" +$"));
}

// Runs INFO through `steps`, "OK" pressed at each wait after them; answers
// how often its loop waited.
int RunInfo(std::vector<Step> steps) {
  ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
  for (Step& step : steps) user.Do(std::move(step));
  user.AtEveryFurtherWait([] { ClickAsUser(kId, kOkButton); });
  INFO();
  EXPECT_EQ(rt::ExpressionStackDepth(), 0u);
  EXPECT_EQ(rt::testing::FindWindow(kId), nullptr) << "the info window is not released";
  return user.Waits();
}

TEST_F(Info, ShowsTheTextBuiltFromItsPiecesReadOnly) {
  QString shown;
  bool readOnly = false;
  RunInfo({[&] {
    shown = ShownText();
    readOnly = testsupport::RequireControl(kId, kInfoTextField).property("readOnly").toBool();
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
  ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
  user.AtEveryFurtherWait([] { testsupport::CloseAsUser(kId); });
  INFO();
  EXPECT_EQ(rt::testing::FindWindow(kId), nullptr);
}

}  // namespace

}  // namespace fleetscan::procedures
