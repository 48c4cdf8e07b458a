// Drives the program's windows the way the user does, from the moments the
// runtime's event loops wait for the next event.
#ifndef FLEETSCAN_SHELL_TESTS_DRIVING_H_
#define FLEETSCAN_SHELL_TESTS_DRIVING_H_

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/gui/testing.h"

namespace fleetscan::shell::testing {

// The control, failing the test when that window or control is not there.
inline QWidget* Control(std::string_view windowId, rt::Equate equate) {
  QWidget* control = rt::testing::FindControl(windowId, equate);
  EXPECT_NE(control, nullptr) << windowId << " has no control " << equate;
  return control;
}

// A mouse click through the widget's window, as the window system delivers
// it: a window that another window's modality blocks ignores it.
inline void ClickAsUser(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QWidget* top = widget->window();
  ASSERT_NE(top->windowHandle(), nullptr) << "the window is not shown";
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

inline void ClickAsUser(std::string_view windowId, rt::Equate equate) { ClickAsUser(Control(windowId, equate)); }

// Closes the window as its close box does.
inline void CloseAsUser(std::string_view windowId) {
  QWidget* window = rt::testing::FindWindow(windowId);
  ASSERT_NE(window, nullptr) << windowId << " is not bound";
  window->close();
}

// Runs one step each time an event loop waits for its next event, in order,
// and then `last` at every further wait. Each step must cause an event, or
// the loop goes on waiting. Removes the hook when it goes.
class IdleScript {
 public:
  using Step = std::function<void()>;
  IdleScript(std::vector<Step> steps, Step last) : steps_(std::move(steps)), last_(std::move(last)) {
    rt::testing::SetIdleHook([this] {
      ++waits_;
      if (next_ < steps_.size()) steps_[next_++]();
      else last_();
    });
  }
  ~IdleScript() { rt::testing::SetIdleHook({}); }
  IdleScript(const IdleScript&) = delete;
  IdleScript& operator=(const IdleScript&) = delete;

  // How many times a loop has waited so far.
  int waits() const { return waits_; }

 private:
  std::vector<Step> steps_;
  Step last_;
  std::size_t next_ = 0;
  int waits_ = 0;
};

}  // namespace fleetscan::shell::testing

#endif  // FLEETSCAN_SHELL_TESTS_DRIVING_H_
