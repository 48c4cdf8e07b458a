// The shell's tests drive the windows through the shared window driver;
// these are its names as the shell's tests know them.
#ifndef FLEETSCAN_SHELL_TESTS_DRIVING_H_
#define FLEETSCAN_SHELL_TESTS_DRIVING_H_

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"

namespace fleetscan::shell::testing {

// The control, failing the test when that window or control is not there.
inline QWidget* Control(std::string_view windowId, rt::Equate equate) {
  QWidget* control = rt::testing::FindControl(windowId, equate);
  EXPECT_NE(control, nullptr) << windowId << " has no control " << equate;
  return control;
}

inline void ClickAsUser(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  testsupport::ClickAsUser(*widget);
}
using testsupport::ClickAsUser;
using testsupport::CloseAsUser;

// Runs one step each time an event loop waits for its next event, in order,
// and then `last` at every further wait. Each step must cause an event.
// Message boxes are left to the test.
class IdleScript {
 public:
  using Step = std::function<void()>;
  IdleScript(std::vector<Step> steps, Step last)
      : user_(testsupport::ScriptedUser::MessageBoxes::kLeftToTheTest) {
    for (Step& step : steps) user_.Do(std::move(step));
    user_.AtEveryFurtherWait(std::move(last));
  }
  // How many times a loop has waited so far.
  int waits() const { return user_.Waits(); }

 private:
  testsupport::ScriptedUser user_;
};

}  // namespace fleetscan::shell::testing

#endif  // FLEETSCAN_SHELL_TESTS_DRIVING_H_
