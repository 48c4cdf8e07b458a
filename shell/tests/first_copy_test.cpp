// This process as the first copy, running WINMAIN, and the built program
// started as the second copy: the frame comes back to the front.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <vector>

#include "shell/frame.h"
#include "shell/instance_lock.h"
#include "shell/startup.h"
#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"

namespace fleetscan::shell {
namespace {

using testsupport::ClickAsUser;
using testsupport::CloseAsUser;
using testsupport::ScriptedUser;
using Step = std::function<void()>;

class FirstCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    const auto taken = lock_.tryTake();  // as the first copy's start holds it
    ASSERT_TRUE(taken.ok() && *taken == LockHolder::kThisProcess) << taken.status().ToString();
    stranger_.setWindowTitle("Another program's window");
    stranger_.resize(200, 100);
  }
  void TearDown() override { ProgramHalt(); }

  // Starts the second copy and, once it has ended, runs `check` and then
  // `finish` (which must cause an event), from the loop waiting then.
  void StartSecondCopy(std::function<void()> check, std::function<void()> finish) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.insert("XDG_ACTIVATION_TOKEN", "token-from-the-desktop");
    second_.setProcessEnvironment(environment);
    second_.start(FLEETSCAN_DEMO_PROGRAM, QStringList());
    // A timer, not the idle hook: the hand-over causes no event of a loop.
    auto* poll = new QTimer(&second_);
    QObject::connect(poll, &QTimer::timeout, [this, poll, check, finish] {
      if (second_.state() != QProcess::NotRunning) return;
      poll->stop();
      secondExitCode_ = second_.exitCode();
      check();
      checked_ = true;
      finish();
    });
    poll->start(20);
  }

  // Runs the first copy, with the frame bound as the start-up does; the
  // frame is closed at the first wait after the second copy's check with no
  // procedure window open.
  int RunFirstCopy(std::vector<Step> steps) {
    InitialiseModule();
    ScriptedUser user(ScriptedUser::MessageBoxes::kLeftToTheTest);
    for (Step& step : steps) user.Do(std::move(step));
    user.AtEveryFurtherWait([this] {
      if (checked_ && !rt::testing::FindWindow("INFO$INFWIN")) CloseAsUser("$APPWIN");
    });
    return WINMAIN({{lock_.fileName(), folder_.filePath("fleetscan-demo.socket")}, false});
  }

  static QWidget* Frame() { return rt::testing::FindWindow("$APPWIN"); }

  QTemporaryDir folder_;
  InstanceLock lock_{folder_.filePath("fleetscan-demo.lock")};
  QProcess second_;
  std::optional<int> secondExitCode_;
  bool checked_ = false;
  QWidget stranger_;  // stands for a window of another program
};

TEST_F(FirstCopyTest, RestoresTheMinimisedFrameAndMakesItActive) {
  bool restored = false, active = false;
  const int result = RunFirstCopy({[&] {
    Frame()->showMinimized();
    stranger_.show();
    stranger_.activateWindow();
    StartSecondCopy(
        [&] {
          QTest::qWait(50);  // the window system's answer to the activation
          restored = !Frame()->isMinimized() && Frame()->isVisible();
          active = QApplication::activeWindow() == Frame();
        },
        [] { CloseAsUser("$APPWIN"); });
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(secondExitCode_, 0);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(active);
  EXPECT_TRUE(stranger_.isVisible()) << "another program's window is left as it was";
}

TEST_F(FirstCopyTest, BringsAnOpenProcedureWindowToTheFront) {
  bool infoActive = false, frameRestored = false;
  const int result = RunFirstCopy({
      [] { ClickAsUser("$APPWIN", -3); },  // "Info" opens its window
      [&] {
        Frame()->showMinimized();
        stranger_.show();
        stranger_.activateWindow();
        StartSecondCopy(
            [&] {
              QTest::qWait(50);
              frameRestored = !Frame()->isMinimized();
              infoActive = QApplication::activeWindow() == rt::testing::FindWindow("INFO$INFWIN");
            },
            [] { ClickAsUser("INFO$INFWIN", 3); });
      },
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(secondExitCode_, 0);
  EXPECT_TRUE(frameRestored);
  EXPECT_TRUE(infoActive);
}

TEST_F(FirstCopyTest, NamesTheApplicationForTheTitleBarsOfItsMessageBoxes) {
  EXPECT_EQ(RunFirstCopy({[] { CloseAsUser("$APPWIN"); }}), 0);
  EXPECT_EQ(rt::ProgramName(), "Fleetscan Demo");
  // Qt's display name stays unset: the X11 platform would append it to
  // every declared window title.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

}  // namespace

}  // namespace fleetscan::shell
