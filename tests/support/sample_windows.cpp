/*
 * Pads texts to a fixed width and binds a window to sample variables.
 */
#include "tests/support/sample_windows.h"

#include <algorithm>

namespace fleetscan::testsupport {

std::string Fixed(std::string_view text, std::size_t width) {
  std::string fixed(width, ' ');
  // With width 5 "abc" becomes "abc" and two blanks; with width 2 it becomes "ab".
  fixed.replace(0, std::min(width, text.size()), text.substr(0, width));
  return fixed;
}

SampleWindow::SampleWindow(std::string_view windowId, samples::SampleVariables& variables)
    : id_(windowId), binding_(windowId, variables), widget_(&RequireWindow(windowId)) {}

}  // namespace fleetscan::testsupport
