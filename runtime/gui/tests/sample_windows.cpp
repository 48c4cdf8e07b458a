/*
 * Binds a sample window for one test and clears the hooks afterwards.
 */
#include "runtime/gui/tests/sample_windows.h"

namespace fleetscan::rt::testing {

std::string Fixed(std::string_view text, std::size_t width) {
  std::string fixed(width, ' ');
  fixed.replace(0, text.size(), text);
  return fixed;
}

// Members are initialised in declared order, so the window is bound before FindWindow looks for
// it.
SampleWindow::SampleWindow(std::string_view windowId, SampleVariables& variables)
    : id_(windowId), handle_(BindSample(windowId, variables)), widget_(FindWindow(windowId)) {
  EXPECT_NE(widget_, nullptr) << windowId;
}

SampleWindow::~SampleWindow() { ReleaseWindow(handle_); }

void WindowTest::TearDown() {
  SetIdleHook({});
  SetMessageHook({});
  SetPropertyHook({});
}

}  // namespace fleetscan::rt::testing
