// The procedures' event loops: a stack, the innermost on top. A loop takes
// the events of its own window only, one per pass; while it waits, Qt's own
// event loop runs until the next event of that window is queued.
#ifndef FLEETSCAN_RUNTIME_GUI_EVENT_LOOPS_H_
#define FLEETSCAN_RUNTIME_GUI_EVENT_LOOPS_H_

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "runtime/gui/runtime.h"

class QEventLoop;

namespace fleetscan::rt {

struct Event {
  int code = kEventNone;
  Equate control = 0;
};

class EventLoops {
 public:
  // Starts a loop on `window` with a first, non-accepted event current.
  void Begin(WindowHandle window);
  // The current event of the innermost loop; none when there is no loop.
  Event Current() const;
  // Ends the pass with `action`. True when the next event is current, false
  // when the loop is over: after kLoopLeave, or when its window was asked
  // to close (also before the loop began), or was closed.
  bool Next(int action);
  // Ends the innermost loop, or the one that has just ended, and answers its
  // window.
  WindowHandle End();

  // A button of `window` was pressed: the event is queued only when the
  // innermost loop runs on that window, and is otherwise lost.
  void Press(WindowHandle window, Equate control);
  // A button of `window` was pressed while the window's procedure was busy
  // with work of its own: the event is queued for the loop running on the
  // window, or else for the next loop to begin on it, after the events
  // queued before it. Lost if the window closes first.
  void Defer(WindowHandle window, Equate control);
  // `control` of `window` can no longer be pressed: its queued presses go.
  void DropPresses(WindowHandle window, Equate control);
  // The user asked to close `window`.
  void RequestClose(WindowHandle window);
  // Whether a close of `window` is asked for and not yet taken.
  bool CloseRequested(WindowHandle window) const { return closeRequests_.contains(window); }
  // `window` was hidden: its loops are over and its close request is done.
  void Closed(WindowHandle window);
  // `window` is gone: so are its loops.
  void Released(WindowHandle window);

  // Called each time a loop is about to wait.
  void SetIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }

 private:
  struct Loop {
    WindowHandle window;
    Event current;
    std::deque<Event> pending;
    bool over = false;
  };
  // Loops over but not yet ended stay on top until the next loop operation.
  void DropEnded();
  bool Running(WindowHandle window) const;
  bool Waiting() const;

  std::vector<Loop> loops_;
  // Presses deferred for a window no loop runs on yet.
  std::map<WindowHandle, std::deque<Event>> early_;
  std::set<WindowHandle> closeRequests_;
  QEventLoop* wait_ = nullptr;
  std::function<void()> idleHook_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_EVENT_LOOPS_H_
