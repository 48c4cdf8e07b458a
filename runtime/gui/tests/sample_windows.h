// For the window tests: a window bound to the sample variables for the
// length of a test, and typed access to its controls.
#ifndef FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_
#define FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <string_view>

#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "windows/render/sample_bindings.h"

namespace fleetscan::rt::testing {

// A fixed-length text of `text`, blank-padded to `width`.
std::string Fixed(std::string_view text, std::size_t width);

// A window bound to the sample variables, released at the end of the test.
class SampleWindow {
 public:
  SampleWindow(std::string_view windowId, SampleVariables& variables);
  ~SampleWindow();
  SampleWindow(const SampleWindow&) = delete;
  SampleWindow& operator=(const SampleWindow&) = delete;

  WindowHandle handle() const { return handle_; }
  QWidget& widget() const { return *widget_; }
  void Open() const { OpenWindow(handle_); }
  template <typename W = QWidget>
  W& Control(Equate equate) const {
    W* control = qobject_cast<W*>(FindControl(id_, equate));
    EXPECT_NE(control, nullptr) << id_ << " " << equate;
    return *control;
  }

 private:
  std::string id_;
  WindowHandle handle_ = 0;
  QWidget* widget_ = nullptr;
};

// Clears the hooks a test set.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override;
  SampleVariables variables;
};

}  // namespace fleetscan::rt::testing

#endif  // FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_
