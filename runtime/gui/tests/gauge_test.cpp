/*
 * Drives a gauge on two sample windows through SetControlProperty, which addresses it by control
 * number, and checks the result on the Gauge widget itself. The early tests cover the value: its
 * name, its limits, its display and what the property hook is told. The LongWorkTest cases set the
 * gauge until the window becomes disabled, then check what happens to clicks, close requests and
 * focus once the work ends. A window is opened before its properties are set.
 */
#include "runtime/gui/gauge.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <vector>

#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/creator_window.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;

using GaugeTest = SampleWindowTest;

TEST_F(GaugeTest, TakesTheValueByEitherSpellingAndKeepsFractionsExactly) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  Gauge& gauge = creator.Control<Gauge>(windows::creator_window::kGauge);
  struct Case { const char* name; double value; double kept; };
  // The name matches in any letter case, and values are limited to 0 through 100: -0.5 is kept as
  // 0 and 250 as 100. The check is exact, with no tolerance, so storing a third of 100 as a float
  // or rounding it would fail.
  const Case table[] = {
      {"value", 1.0 / 3.0 * 100.0, 1.0 / 3.0 * 100.0},
      {"VALUE", 0.3333333333333333, 0.3333333333333333},
      {"Value", 100.0, 100.0},
      {"vAlUe", -0.5, 0.0},
      {"value", 250.0, 100.0},
  };
  for (const Case& c : table) {
    SetControlProperty(10, c.name, c.value);
    EXPECT_EQ(gauge.Percent(), c.kept) << c.name << " " << c.value;
  }
}

TEST_F(GaugeTest, ShowsTheLatestValueSoonAfterManyUpdates) {
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  // The last step gives 10000 / 200.0 = 50.0, the value the gauge must end up showing.
  for (int i = 0; i <= 10000; ++i) SetControlProperty(2, "VALUE", i / 200.0);
  Redisplay(0);  // back from the work
  Gauge& gauge = results.Control<Gauge>(windows::search_results::kGauge);
  // The shown value may lag behind the one set, so this runs Qt's events until it catches up or
  // the wait times out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return gauge.ShownPercent() == 50.0; }));
}

TEST_F(GaugeTest, TheHookSeesEveryValueAsGiven) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  std::vector<double> seen;
  SetPropertyHook([&](std::string_view window, Equate control, std::string_view name, double value) {
    EXPECT_EQ(window, "CREATOR$CREWIN");
    EXPECT_EQ(control, 10);
    EXPECT_EQ(name, "value");
    seen.push_back(value);
  });
  // 120 must reach the hook unchanged, although the gauge itself would keep 100.
  for (double value : {0.25, 50.0, 120.0}) SetControlProperty(10, "value", value);
  EXPECT_EQ(seen, (std::vector<double>{0.25, 50.0, 120.0}));
}

TEST_F(GaugeTest, IsAProgressBarToAssistiveTechnology) {
  SampleWindow creator(windows::creator_window::kId, variables);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&creator.Control<Gauge>(windows::creator_window::kGauge));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
}

using GaugeDeathTest = SampleWindowTest;

TEST_F(GaugeDeathTest, AnUnknownPropertyIsAProgrammingError) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  // Each statement dies in a child process, so the next one still runs. The three cases are a
  // misspelt name, a control without that property, and a number the window has no control for.
  EXPECT_DEATH(SetControlProperty(10, "values", 1), "control 10 .*no property \"values\"");
  EXPECT_DEATH(SetControlProperty(8, "value", 1), "control 8 .*no property \"value\"");
  EXPECT_DEATH(SetControlProperty(13, "value", 1), "has no control 13");
}

// Long work in one pass: the procedure sets the gauge again and again without
// returning to its loop.
class LongWorkTest : public SampleWindowTest {
 protected:
  // Returns once a property update has disabled the window, which is the only way out of the loop.
  // The tiny step keeps the value changing on every call: reaching 100 would take about 100
  // million of them.
  void WorkUntilHeld(SampleWindow& window) {
    double percent = 0;
    while (window.widget().isEnabled()) SetControlProperty(10, "value", percent += 1e-6);
  }
};

TEST_F(LongWorkTest, AClickMadeDuringTheWorkNeverFiresAfterwards) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  BeginEventLoop();
  WorkUntilHeld(creator);
  // A click that Qt holds back until the work is over.
  QPushButton& exit = creator.Control<QPushButton>(windows::creator_window::kExitButton);
  const QPointF centre = exit.rect().center();
  // Posted events wait in Qt's queue, which takes ownership of them, hence the plain new.
  QCoreApplication::postEvent(&exit, new QMouseEvent(QEvent::MouseButtonPress, centre, exit.mapToGlobal(centre),
                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(&exit, new QMouseEvent(QEvent::MouseButtonRelease, centre, exit.mapToGlobal(centre),
                                                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  SetControlProperty(10, "value", 100);

  // Runs when the loop has nothing left to do. By then the window must be enabled again, and
  // closing it lets NextEvent return. Had the click survived, NextEvent would return 0 first and
  // the message would name the control.
  SetIdleHook([&] {
    EXPECT_TRUE(creator.widget().isEnabled());
    creator.widget().windowHandle()->close();
  });
  EXPECT_NE(NextEvent(kLoopNormal), 0) << "control " << CurrentControl() << " fired";
  EndEventLoop(0);
}

TEST_F(LongWorkTest, ACloseRequestDuringTheWorkEndsTheLoopAtItsNextPass) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  BeginEventLoop();
  WorkUntilHeld(creator);
  creator.widget().windowHandle()->close();
  SetControlProperty(10, "value", 100);
  // The close request is already pending, so NextEvent must end the loop without ever going idle.
  SetIdleHook([] { ADD_FAILURE() << "the loop waited"; });
  EXPECT_NE(NextEvent(kLoopNormal), 0);
  EndEventLoop(0);
}

TEST_F(LongWorkTest, TheFocusComesBackWhenTheWorkIsOver) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  SelectControl(5);
  WorkUntilHeld(creator);
  // No event loop runs here; this call on another control is what ends the hold, and the focus
  // must then be back on the control selected before the work.
  EnableControl(9);
  EXPECT_TRUE(creator.widget().isEnabled());
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(windows::creator_window::kLastRecordTextEntry));
}

}  // namespace

}  // namespace fleetscan::rt::testing
