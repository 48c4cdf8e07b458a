/*
 * Drives the runtime's event loop through real windows and checks what each pass reports and what
 * ends the loop. A test opens a window, calls BeginEventLoop and then NextEvent, where zero means
 * an event to handle and non-zero means the loop is over. Input mostly comes from the idle hook,
 * which runs inside NextEvent when it would otherwise wait. The loop and its current event belong
 * to the runtime, not to a window object, so the order of opening, beginning and ending decides
 * which window is served.
 */
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;

using EventLoopTest = SampleWindowTest;

void Click(SampleWindow& window, Equate equate) {
  QTest::mouseClick(&window.Control<QPushButton>(equate), Qt::LeftButton);
}

// As the window manager's close button does.
void CloseByWindowManager(SampleWindow& window) { window.widget().windowHandle()->close(); }

TEST_F(EventLoopTest, FirstEventIsNotAcceptedAndAClickIsAccepted) {
  SampleWindow info(windows::info_window::kId, variables);
  info.Open();
  BeginEventLoop();
  // Until the first NextEvent there is no event, and both control queries give 0.
  EXPECT_EQ(CurrentEvent(), kEventNone);
  EXPECT_EQ(CurrentControl(), 0);
  EXPECT_EQ(AcceptedControl(), 0);

  // Set before NextEvent, which returns only with an event or at the end of the loop, so the click
  // has to come from inside that call.
  SetIdleHook([&] { Click(info, windows::info_window::kOkButton); });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(CurrentEvent(), kEventAccepted);
  EXPECT_EQ(CurrentControl(), 3);
  EXPECT_EQ(AcceptedControl(), 3);

  EndEventLoop(0);
  EXPECT_FALSE(info.widget().isVisible());
}

TEST_F(EventLoopTest, WaitsInQtsLoopUntilTheClickComes) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  BeginEventLoop();
  // With no idle hook, the timer can fire only if NextEvent runs Qt's event processing while it
  // waits.
  QTimer::singleShot(10, &creator.widget(), [&] { Click(creator, windows::creator_window::kExitButton); });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(AcceptedControl(), 9);
  EndEventLoop(0);
}

TEST_F(EventLoopTest, ClosingTheWindowEndsTheLoop) {
  SampleWindow info(windows::info_window::kId, variables);
  info.Open();
  BeginEventLoop();
  SetIdleHook([&] { CloseByWindowManager(info); });
  // A close request only ends the loop; the window stays up until EndEventLoop.
  EXPECT_NE(NextEvent(kLoopNormal), 0);
  // The procedure closes its window itself.
  EXPECT_TRUE(info.widget().isVisible());
  EndEventLoop(0);
  EXPECT_FALSE(info.widget().isVisible());
}

TEST_F(EventLoopTest, LeaveEndsTheLoopAndHandledGoesOn) {
  SampleWindow parameters(windows::search_parameters::kId, variables);
  parameters.Open();
  BeginEventLoop();
  int idle = 0;
  // The first idle call clicks 13 and later ones 14, so each pass must report its own click, not
  // the one before.
  SetIdleHook([&] { Click(parameters, ++idle == 1 ? 13 : 14); });
  ASSERT_EQ(NextEvent(kLoopHandled), 0);
  EXPECT_EQ(AcceptedControl(), 13);
  ASSERT_EQ(NextEvent(kLoopHandled), 0);
  EXPECT_EQ(AcceptedControl(), 14);
  // Leaving needs no further input: the loop ends on this call, and the test then closes the
  // window itself.
  EXPECT_NE(NextEvent(kLoopLeave), 0);
  CloseWindow(parameters.handle());
}

TEST_F(EventLoopTest, ACloseRequestBeforeTheNextPassIsNotLost) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  BeginEventLoop();
  // No NextEvent is running here, so the request has to be remembered until the next one.
  CloseByWindowManager(creator);  // while the procedure is busy
  SetIdleHook([] { ADD_FAILURE() << "the loop waited"; });
  EXPECT_NE(NextEvent(kLoopNormal), 0);
  EndEventLoop(0);
}

TEST_F(EventLoopTest, APressOnAnotherWindowIsNeitherDeliveredNorKept) {
  SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  BeginEventLoop();  // the frame's loop, in its first pass
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  // From here the creator's loop is the inner one, and the frame's waits beneath it.
  BeginEventLoop();
  SetIdleHook([&] {
    // The frame is clicked first, so a press wrongly delivered or queued would show up before the
    // creator's 9.
    Click(frame, windows::app_frame::kCreateButton);
    Click(creator, windows::creator_window::kExitButton);
  });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(CurrentControl(), 9);
  EndEventLoop(0);

  // Back in the frame's loop: nothing from the creator's time is left.
  SetIdleHook([&] { CloseByWindowManager(frame); });
  // A press kept from the inner loop would return 0 here, with the frame's button as the current
  // control.
  EXPECT_NE(NextEvent(kLoopNormal), 0) << "got control " << CurrentControl();
}

TEST_F(EventLoopTest, PressesOnTheFrameReachItsLoopWithTheirNegativeEquates) {
  SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  BeginEventLoop();
  for (Equate button : {-1, -2, -3}) {
    // The hook is replaced on each turn because it refers to that turn's button.
    SetIdleHook([&] { Click(frame, button); });
    ASSERT_EQ(NextEvent(kLoopNormal), 0);
    EXPECT_EQ(CurrentEvent(), kEventAccepted);
    EXPECT_EQ(CurrentControl(), button);
  }
  EXPECT_NE(NextEvent(kLoopLeave), 0);
  CloseWindow(frame.handle());
}

TEST_F(EventLoopTest, ALoopRunsOnTheWindowOpenedLastThatIsStillOpen) {
  SampleWindow results(windows::search_results::kId, variables);
  SampleWindow parameters(windows::search_parameters::kId, variables);
  results.Open();
  parameters.Open();
  // The results window was opened first but is now the only one open, so the loop begun next must
  // serve it.
  CloseWindow(parameters.handle());
  BeginEventLoop();
  SetIdleHook([&] { Click(results, windows::search_results::kExitButton); });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(AcceptedControl(), 6);
  EXPECT_NE(NextEvent(kLoopLeave), 0);
}

TEST_F(EventLoopTest, ProceduresWindowsAreModalAndTheFrameIsNot) {
  SampleWindow frame(windows::app_frame::kId, variables);
  SampleWindow info(windows::info_window::kId, variables);
  // Neither window is opened: modality is set while a window is built, from its definition's bind
  // kind.
  EXPECT_EQ(frame.widget().windowModality(), Qt::NonModal);
  EXPECT_EQ(info.widget().windowModality(), Qt::ApplicationModal);
}

using EventLoopDeathTest = SampleWindowTest;

TEST_F(EventLoopDeathTest, NextEventOutsideALoopIsAProgrammingError) {
  EXPECT_DEATH(NextEvent(kLoopNormal), "outside an event loop");
}

}  // namespace

}  // namespace fleetscan::rt::testing
