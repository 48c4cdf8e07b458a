// What the runtime keeps between calls: the bound windows by handle, the
// order in which they were opened, the event loops, the pacing of long work
// and the test hooks. One per program.
#ifndef FLEETSCAN_RUNTIME_GUI_RUNTIME_STATE_H_
#define FLEETSCAN_RUNTIME_GUI_RUNTIME_STATE_H_

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gui/blocked_close.h"
#include "runtime/gui/bound_window.h"
#include "runtime/gui/event_loops.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/work_pacer.h"

class QMessageBox;

namespace fleetscan::rt {

struct RuntimeState {
  std::optional<windows::Catalog> catalog;  // from the program's start-up
  std::map<WindowHandle, std::unique_ptr<BoundWindow>> windows;
  WindowHandle lastHandle = 0;
  std::vector<WindowHandle> openOrder;  // oldest first
  EventLoops loops;
  WorkPacer pacer;
  std::function<void(QMessageBox&)> messageHook;
  std::function<void(std::string_view, Equate, std::string_view, double)> propertyHook;
  // The control SetControlProperty set last; its window is gone when the
  // control is.
  struct ControlFound {
    WindowHandle window = 0;
    Equate control = 0;
    QPointer<QWidget> widget;
    BoundWindow* boundWindow = nullptr;
  };
  ControlFound lastControl;
  // While work runs off the GUI thread: its window, the button that stops
  // it and how. Presses and close requests of that window go here.
  struct OffThread {
    WindowHandle window = 0;
    Equate stopButton = 0;
    std::function<void()> stop;
    bool stopped = false;
  };
  OffThread* offThread = nullptr;
  std::function<void()> offThreadHook;
  std::string frameStatus;  // what the frame's status bar shows at rest
  QString workingFolder;    // shown there when there is nothing else
  std::string programName;  // the title of a message box without a caption
  // Installed with the first frame: its close box while a procedure's
  // window is open (none off X11).
  std::unique_ptr<BlockedCloseFilter> blockedCloses;

  // The window of that handle; a programming error if there is none.
  BoundWindow& Window(WindowHandle handle);
  // The window opened last that is still open, which the control operations
  // act on; a programming error if none is open.
  BoundWindow& Current();
  WindowHandle CurrentHandle();
  // The program's frame, bound or open, or nullptr (handle 0) when none is
  // bound.
  BoundWindow* Frame();
  WindowHandle FrameHandle() const;
};

// The program's one state. It is never destroyed: windows still bound when
// the program ends go with the process, after Qt itself is gone.
RuntimeState& State();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_RUNTIME_STATE_H_
