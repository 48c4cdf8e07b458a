// The frame's loop, with procedures that only count their calls.
#include "shell/frame.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/creator.h"
#include "procedures/demo_build.h"
#include "procedures/search.h"
#include "procedures/show_info.h"
#include "runtime/core/texts.h"
#include "runtime/datafile/datafile.h"
#include "runtime/gui/testing.h"
#include "tests/support/in_scratch_folder.h"
#include "tests/support/whole_files.h"
#include "tests/support/window_driver.h"
#include "windows/creator_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"
#include "windows/app_frame.h"
#include "windows/info_window.h"

namespace fleetscan::shell {
namespace {

using namespace windows::app_frame;  // the frame's id and buttons

// Every test starts from a runtime without windows.
using Frame = testsupport::WindowTest;

using testsupport::ClickAsUser;
using testsupport::CloseAsUser;
using testsupport::ScriptedUser;
using Step = std::function<void()>;

struct Calls {
  int create = 0;
  int search = 0;
  int info = 0;
  bool operator==(const Calls&) const = default;
};
Calls calls;

constexpr ToolbarProcedures kCounting{[] { ++calls.create; }, [] { ++calls.search; }, [] { ++calls.info; }};

// Builds DEMOFILE.DAT in the current folder: 100 records, the last with
// `lastText`.
void BuildHundredRecords(std::string_view lastText) {
  rt::DemoFile file("DEMOFILE.DAT");
  char text[procedures::kLastRecordTextWidth];
  rt::AssignString(text, sizeof text, lastText.data(), lastText.size());
  ASSERT_TRUE(procedures::BuildDemoFile(file, 100, text, [](std::int32_t) { return true; }).ok());
}

// Binds the frame and runs MAIN through `steps`; the frame is closed at the
// first wait after them.
Calls RunFrame(std::vector<Step> steps, const ToolbarProcedures& procedures = kCounting) {
  calls = {};
  InitialiseModule();
  ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
  for (Step& step : steps) user.Do(std::move(step));
  user.AtEveryFurtherWait([] { CloseAsUser(kId); });
  MAIN(procedures);
  return calls;
}

TEST_F(Frame, IsBoundWithoutVariablesAndHiddenUntilMainOpensIt) {
  InitialiseModule();
  QWidget* frame = rt::testing::FindWindow(kId);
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
  } cases[] = {{kCreateButton, "&Create", "Create (new) Test File"},
                 {kFleetscanButton, "&Fleetscan", "Do Speed Test"},
                 {kInfoButton, "Info", "Info"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = qobject_cast<QAbstractButton*>(&testsupport::RequireControl(kId, c.button));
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
  } cases[] = {{kCreateButton, {1, 0, 0}}, {kFleetscanButton, {0, 1, 0}}, {kInfoButton, {0, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(RunFrame({[&] { ClickAsUser(kId, c.button); }}), c.expected);
  }
}

TEST_F(Frame, EachPressCallsAgain) {
  const auto press = [] { ClickAsUser(kId, kCreateButton); };
  EXPECT_EQ(RunFrame({press, press, [] { ClickAsUser(kId, kInfoButton); }, press}), (Calls{3, 0, 1}));
}

TEST_F(Frame, OtherEventsCallNothing) {
  const auto pointAtButtons = [] {
    for (const rt::Equate button : {kCreateButton, kFleetscanButton, kInfoButton}) {
      QWidget* control = &testsupport::RequireControl(kId, button);
      control->setFocus();
      // Pressed, but let go elsewhere: no click.
      QWindow* window = control->window()->windowHandle();
      QTest::mousePress(window, Qt::LeftButton, {}, control->mapTo(control->window(), control->rect().center()));
      QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(0, control->window()->height() - 1));
    }
    CloseAsUser(kId);
  };
  EXPECT_EQ(RunFrame({pointAtButtons}), Calls{});
}

TEST_F(Frame, ClosingTheFrameEndsMain) { EXPECT_EQ(RunFrame({}), Calls{}); }

// Ctrl+Q closes the frame as its close button does: the close request
// reaches the frame's loop, and MAIN returns without waiting again.
TEST_F(Frame, CtrlQClosesTheFrame) {
  calls = {};
  InitialiseModule();
  bool closeRequested = false;
  bool waitedAfterQuit = false;
  ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
  user.Do([&] {
    testsupport::PressKey(kId, Qt::Key_Q, Qt::ControlModifier);
    closeRequested = rt::CloseRequested();
    if (!closeRequested) CloseAsUser(kId);  // ends the test's loop all the same
  });
  user.AtEveryFurtherWait([&] {
    waitedAfterQuit = true;
    CloseAsUser(kId);
  });
  MAIN(kCounting);
  EXPECT_TRUE(closeRequested);
  EXPECT_FALSE(waitedAfterQuit);
  EXPECT_EQ(calls, Calls{});
}

// The frame's close box (as close() gives it, and as the window manager
// gives it while a procedure's window blocks the frame), or Ctrl+Q in the
// procedure's window, while that window is open and idle: that window
// closes, then the frame, and MAIN returns at once, not at some later
// close, with nothing started on the way out: the search parameters' close
// by the frame scans nothing.
TEST_F(Frame, ClosingTheFrameOverAnIdleProcedureWindowEndsTheProgramNow) {
  namespace parameters = windows::search_parameters;
  struct Window {
    std::string_view id;
    rt::Equate button;  // of the toolbar
    std::function<void(ScriptedUser&)> reach;  // after the button, until the window waits
  };
  const Window windowsToClose[] = {
      {windows::info_window::kId, kInfoButton, [](ScriptedUser&) {}},
      {windows::creator_window::kId, kCreateButton, [](ScriptedUser&) {}},
      {parameters::kId, kFleetscanButton, [](ScriptedUser&) {}},
      {windows::search_results::kId, kFleetscanButton,
       [](ScriptedUser& user) {
         user.Type(parameters::kId, parameters::kString1Entry, "E").Click(parameters::kId, parameters::kOkButton);
       }},
  };
  struct Close {
    std::string_view name;
    std::function<void(std::string_view window)> close;
  };
  const Close closes[] = {
      {"the frame's close()", [](std::string_view) { CloseAsUser(kId); }},
      {"the window manager's close of the frame", [](std::string_view) { testsupport::CloseAsWindowManager(kId); }},
      {"Ctrl+Q", [](std::string_view window) { testsupport::PressKey(window, Qt::Key_Q, Qt::ControlModifier); }},
  };
  for (const Window& window : windowsToClose) {
    for (const Close& close : closes) {
      SCOPED_TRACE(std::string(close.name) + " over " + std::string(window.id));
      testsupport::InScratchFolder folder;
      ASSERT_NO_FATAL_FAILURE(BuildHundredRecords("LAST"));

      InitialiseModule();
      int scans = 0;
      rt::testing::SetOffThreadHook([&scans] { ++scans; });
      int scansBeforeClose = -1;
      bool waitedAfterClose = false;
      ScriptedUser user;
      user.Click(kId, window.button);
      window.reach(user);
      user.Do([&] {
        scansBeforeClose = scans;
        close.close(window.id);
      });
      user.AtEveryFurtherWait([&] {
        waitedAfterClose = true;
        for (const std::string_view id : {window.id, windows::search_results::kId, kId}) {
          if (QWidget* open = rt::testing::FindWindow(id); open != nullptr && open->isVisible()) {
            CloseAsUser(id);
            return;
          }
        }
      });
      MAIN({procedures::CREATOR, procedures::VESKO, procedures::INFO});

      EXPECT_FALSE(waitedAfterClose);
      EXPECT_EQ(scans, scansBeforeClose) << "scanned after the close";
      EXPECT_EQ(rt::testing::FindWindow(window.id), nullptr);
      EXPECT_TRUE(user.Messages().empty());
      rt::testing::ResetRuntime();
    }
  }
}

TEST_F(Frame, ToolbarStartsNothingWhileAProcedureWindowIsOpen) {
  constexpr ToolbarProcedures kInfoOnCreate{[] {
                                              ++calls.create;
                                              procedures::INFO();
                                            },
                                            [] { ++calls.search; }, [] { ++calls.info; }};
  const auto pressToolbarThenOk = [] {
    for (const rt::Equate button : {kCreateButton, kFleetscanButton, kInfoButton}) ClickAsUser(kId, button);
    ClickAsUser(windows::info_window::kId, windows::info_window::kOkButton);
  };
  EXPECT_EQ(RunFrame({[] { ClickAsUser(kId, kCreateButton); }, pressToolbarThenOk}, kInfoOnCreate), (Calls{1, 0, 0}));
}

std::vector<std::string> Entries() { return testsupport::EntriesOfCurrentFolder(); }

// Closing the frame during a build does for the whole program what closing
// the creator's window does: it asks once whether to stop the build. Stopped,
// the old file stays byte for byte with nothing left beside it; let go on,
// the build is finished, and the creator's window says that the program
// closes when it is done. Either way the creator's window closes, then the
// frame, and MAIN returns.
// Every way the frame is closed: close(), the window manager's close box,
// which Qt alone would drop while the creator's window is modal, and Ctrl+Q.
TEST_F(Frame, ClosingTheFrameDuringABuildAsksToStopItAndEndsTheProgram) {
  namespace creator = windows::creator_window;
  struct Case {
    bool stop;
    void (*close)(std::string_view);
  };
  // Ctrl+Q, which the creator's window has while it blocks the frame.
  const auto quitKeys = [](std::string_view) { testsupport::PressKey(creator::kId, Qt::Key_Q, Qt::ControlModifier); };
  for (const Case c : {Case{true, CloseAsUser}, Case{false, CloseAsUser},
                       Case{true, testsupport::CloseAsWindowManager}, Case{true, quitKeys}}) {
    const bool stop = c.stop;
    SCOPED_TRACE(std::string(stop ? "stop" : "go on") +
                 (c.close == CloseAsUser                          ? ", close()"
                  : c.close == testsupport::CloseAsWindowManager ? ", the window manager's close"
                                                                  : ", Ctrl+Q"));
    testsupport::InScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(BuildHundredRecords("OLD"));
    const std::string old = testsupport::ReadWholeFile("DEMOFILE.DAT");
    const std::vector<std::string> before = Entries();

    InitialiseModule();
    ScriptedUser user;
    std::string statusAfterTheAnswer = "unseen";
    user.OnProperty([&c, &statusAfterTheAnswer](const testsupport::PropertySet& set) {
      if (set.value == 50.0) c.close(kId);
      if (set.value == 51.0) {
        statusAfterTheAnswer =
            testsupport::Require<QLabel>(creator::kId, creator::kStatusLine).text().toStdString();
      }
    });
    user.Answer(stop ? "Stop Building" : "Continue Building");
    user.Click(kId, kCreateButton)
        .Type(creator::kId, creator::kRecordsEntry, "1000")
        .Type(creator::kId, creator::kLastRecordTextEntry, "NEW")
        .Click(creator::kId, creator::kBuildButton);
    MAIN({procedures::CREATOR, [] {}, [] {}});  // returns without a further close

    ASSERT_FALSE(user.Messages().empty());
    EXPECT_EQ(user.Messages()[0].text, "Stop the build? DEMOFILE.DAT stays as it was.");
    if (stop) {
      EXPECT_EQ(user.Messages().size(), 1u);
      EXPECT_TRUE(testsupport::ReadWholeFile("DEMOFILE.DAT") == old);
      EXPECT_EQ(Entries(), before);
    } else {
      ASSERT_EQ(user.Messages().size(), 2u);
      // The line under the gauge says that the whole program is to close.
      EXPECT_EQ(statusAfterTheAnswer, "Closing the program when the build is done");
      EXPECT_EQ(user.Messages()[1].text, "You now created a random DemoFile with 1000 records");
      rt::DemoFile file("DEMOFILE.DAT");
      rt::OpenFile(file, rt::kReadWriteDenyWrite);
      EXPECT_EQ(rt::RecordCount(file), 1000u);
      rt::CloseFile(file);
    }
    rt::testing::ResetRuntime();
  }
}

// Closing the frame during a scan stops the scan, as closing the results
// window does, and the program ends once the search has returned.
TEST_F(Frame, ClosingTheFrameDuringAScanStopsItAndEndsTheProgram) {
  namespace parameters = windows::search_parameters;
  testsupport::InScratchFolder folder;
  ASSERT_NO_FATAL_FAILURE(BuildHundredRecords("LAST"));

  InitialiseModule();
  int scans = 0;
  rt::testing::SetOffThreadHook([&scans] {
    if (++scans == 3) CloseAsUser(kId);
  });
  ScriptedUser user;
  user.Click(kId, kFleetscanButton)
      .Type(parameters::kId, parameters::kString1Entry, "E")
      .Click(parameters::kId, parameters::kOkButton);
  MAIN({[] {}, procedures::VESKO, [] {}});  // returns without a further close

  EXPECT_EQ(scans, 3) << "scanned on after the stop";
  EXPECT_EQ(rt::testing::FindWindow(windows::search_results::kId), nullptr);
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace

}  // namespace fleetscan::shell
