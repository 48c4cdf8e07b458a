/*
 * Reaches into the program's one runtime state on a test's behalf: looks up live widgets by window
 * id, stores the hooks kept there, and clears that state between tests.
 */
#include "runtime/gui/testing.h"

#include <QApplication>

#include "runtime/gui/runtime_state.h"

namespace fleetscan::rt::testing {

QWidget* FindWindow(std::string_view windowId) {
  const auto& windows = State().windows;
  // The map is ordered by handle, so walking it backwards finds the highest handle first when
  // several windows share an id.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (it->second->Definition().id == windowId) return it->second.get();
  }
  return nullptr;
}

QWidget* FindControl(std::string_view windowId, Equate control) {
  QWidget* window = FindWindow(windowId);
  // The downcast holds because FindWindow returns only entries of the state's map, which are all
  // BoundWindow.
  return window == nullptr ? nullptr : static_cast<BoundWindow*>(window)->Control(control);
}

void SetIdleHook(std::function<void()> hook) { State().loops.SetIdleHook(std::move(hook)); }

void SetMessageHook(std::function<void(QMessageBox&)> hook) { State().messageHook = std::move(hook); }

void SetPropertyHook(std::function<void(std::string_view windowId, Equate control,
                                        std::string_view name, double value)> hook) {
  State().propertyHook = std::move(hook);
}

void SetOffThreadHook(std::function<void()> hook) { State().offThreadHook = std::move(hook); }

void UseWindowManagerAtoms(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom) {
  State().blockedCloses = std::make_unique<BlockedCloseFilter>(protocolsAtom, deleteWindowAtom);
  // Qt does not take ownership of an installed filter; the state's pointer keeps it alive.
  qApp->installNativeEventFilter(State().blockedCloses.get());
}

void ResetRuntime() {
  RuntimeState& state = State();
  state.pacer.Settle();
  while (!state.windows.empty()) ReleaseWindow(state.windows.begin()->first);
  // SetIdleHook stores its hook in the loops, so replacing them drops it too.
  state.loops = EventLoops();
  state.openOrder.clear();
  state.messageHook = {};
  state.propertyHook = {};
  state.offThreadHook = {};
  state.frameStatus.clear();
  state.workingFolder.clear();
  state.programName.clear();
}

}  // namespace fleetscan::rt::testing
