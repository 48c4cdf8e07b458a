// The tests' hold on a window bound to sample variables: its widget and its
// controls, and a fixture with fresh variables at hand.
#ifndef FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_
#define FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_

#include <QWidget>
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/gui/runtime.h"
#include "tests/support/window_driver.h"
#include "tools/window-samples/window_samples.h"

namespace fleetscan::testsupport {

// A fixed-length text of `text`, blank-padded to `width`.
std::string Fixed(std::string_view text, std::size_t width);

// A window bound to sample variables, released when it goes.
class SampleWindow {
 public:
  SampleWindow(std::string_view windowId, samples::SampleVariables& variables);

  rt::WindowHandle handle() const { return binding_.handle(); }
  QWidget& widget() const { return *widget_; }
  void Open() const { binding_.Open(); }
  // Throws MissingControl when there is no such control of that kind.
  template <typename W = QWidget>
  W& Control(rt::Equate equate) const {
    return Require<W>(id_, equate);
  }

 private:
  std::string id_;
  samples::SampleBinding binding_;
  QWidget* widget_;
};

// A window test with sample variables at hand.
class SampleWindowTest : public WindowTest {
 protected:
  samples::SampleVariables variables;
};

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_
