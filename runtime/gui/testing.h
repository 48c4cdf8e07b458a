// Seams for tests: find the real widgets to click, and watch what the
// runtime does at the moments a test must act.
#ifndef FLEETSCAN_RUNTIME_GUI_TESTING_H_
#define FLEETSCAN_RUNTIME_GUI_TESTING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/gui/runtime.h"

class QMessageBox;
class QWidget;

namespace fleetscan::rt::testing {

// The bound window of that id (the newest binding), or nullptr.
QWidget* FindWindow(std::string_view windowId);
// A control of that window by equate, or nullptr.
QWidget* FindControl(std::string_view windowId, Equate control);

// Called each time an event loop is about to wait for its next event.
// Tests click or close from here. Pass {} to remove.
void SetIdleHook(std::function<void()> hook);

// Called with each message box once it is shown; the hook reads it and
// closes it. Pass {} to remove.
void SetMessageHook(std::function<void(QMessageBox&)> hook);

// The caption the program handed to ShowMessage for this box; its title
// bar shows the program's name in place of an empty one.
std::string MessageCaption(const QMessageBox& box);

// Called with every property value set on a control, before it is shown.
void SetPropertyHook(std::function<void(std::string_view windowId, Equate control,
                                        std::string_view name, double value)> hook);

// Called on the GUI thread each time work has started off it, while it
// runs; tests press or close from here. Pass {} to remove.
void SetOffThreadHook(std::function<void()> hook);

// Takes the window manager's closes of a blocked frame as the X display
// would give them, with these two atoms for WM_PROTOCOLS and
// WM_DELETE_WINDOW: for tests off X11, which then hand such a message to
// the application's native event filters.
void UseWindowManagerAtoms(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom);

// Back to the state of a fresh program: every bound window released, no
// event loop, no hooks; the window catalog stays as it was handed over. For
// tests that bind windows, between tests.
void ResetRuntime();

}  // namespace fleetscan::rt::testing

#endif  // FLEETSCAN_RUNTIME_GUI_TESTING_H_
