// The frame's loop, with procedures that only count their calls.
#include "shell/frame.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/info.h"
#include "shell/tests/driving.h"
#include "windows/app_frame.h"

namespace fleetscan::shell {
namespace {

// Every test starts from a runtime without windows.
using Frame = testsupport::WindowTest;

using testing::ClickAsUser;
using testing::CloseAsUser;
using testing::IdleScript;

struct Calls {
  int create = 0;
  int search = 0;
  int info = 0;
  bool operator==(const Calls&) const = default;
};
Calls calls;

constexpr ToolbarProcedures kCounting{[] { ++calls.create; }, [] { ++calls.search; }, [] { ++calls.info; }};

// Binds the frame and runs MAIN through `steps`; the frame is closed at the
// first wait after them.
Calls RunFrame(std::vector<IdleScript::Step> steps, const ToolbarProcedures& procedures = kCounting) {
  calls = {};
  InitialiseModule();
  const IdleScript script(std::move(steps), [] { CloseAsUser("$APPWIN"); });
  MAIN(procedures);
  return calls;
}

TEST_F(Frame, IsBoundWithoutVariablesAndHiddenUntilMainOpensIt) {
  InitialiseModule();
  QWidget* frame = rt::testing::FindWindow("$APPWIN");
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), "Fleetscan for Windows Demo");
  EXPECT_EQ(frame->findChild<QMenuBar*>(), nullptr);
  EXPECT_EQ(frame->findChildren<QStatusBar*>().size(), 1);
}

TEST_F(Frame, ToolbarButtonsCarryTheirTextsAndStatusMessages) {
  InitialiseModule();
  const struct {
    rt::Equate button;
    const char* name;
    const char* message;
  } cases[] = {{-1, "&Create", "Create (new) Test File"}, {-2, "&Fleetscan", "Do Speed Test"}, {-3, "Info", "Info"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = qobject_cast<QAbstractButton*>(testing::Control("$APPWIN", c.button));
    ASSERT_NE(button, nullptr);
    // "Info" shows the warning icon in place of its text.
    EXPECT_EQ(button->text().isEmpty() ? button->accessibleName() : button->text(), c.name);
    EXPECT_EQ(button->text().isEmpty(), !button->icon().isNull());
    EXPECT_EQ(button->statusTip(), c.message);
  }
}

TEST_F(Frame, EachToolbarButtonCallsItsProcedureOnce) {
  const struct {
    rt::Equate button;
    Calls expected;
  } cases[] = {{-1, {1, 0, 0}}, {-2, {0, 1, 0}}, {-3, {0, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(RunFrame({[&] { ClickAsUser("$APPWIN", c.button); }}), c.expected);
  }
}

TEST_F(Frame, EachPressCallsAgain) {
  const auto press = [] { ClickAsUser("$APPWIN", -1); };
  EXPECT_EQ(RunFrame({press, press, [] { ClickAsUser("$APPWIN", -3); }, press}), (Calls{3, 0, 1}));
}

TEST_F(Frame, OtherEventsCallNothing) {
  const auto pointAtButtons = [] {
    for (const rt::Equate button : {-1, -2, -3}) {
      QWidget* control = testing::Control("$APPWIN", button);
      control->setFocus();
      // Pressed, but let go elsewhere: no click.
      QWindow* window = control->window()->windowHandle();
      QTest::mousePress(window, Qt::LeftButton, {}, control->mapTo(control->window(), control->rect().center()));
      QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(0, control->window()->height() - 1));
    }
    CloseAsUser("$APPWIN");
  };
  EXPECT_EQ(RunFrame({pointAtButtons}), Calls{});
}

TEST_F(Frame, ClosingTheFrameEndsMain) { EXPECT_EQ(RunFrame({}), Calls{}); }

TEST_F(Frame, ToolbarStartsNothingWhileAProcedureWindowIsOpen) {
  constexpr ToolbarProcedures kInfoOnCreate{[] {
                                              ++calls.create;
                                              INFO();
                                            },
                                            [] { ++calls.search; }, [] { ++calls.info; }};
  const auto pressToolbarThenOk = [] {
    for (const rt::Equate button : {-1, -2, -3}) ClickAsUser("$APPWIN", button);
    ClickAsUser("INFO$INFWIN", 3);
  };
  EXPECT_EQ(RunFrame({[] { ClickAsUser("$APPWIN", -1); }, pressToolbarThenOk}, kInfoOnCreate), (Calls{1, 0, 0}));
}

}  // namespace

}  // namespace fleetscan::shell
