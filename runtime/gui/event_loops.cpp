/*
 * Runs nested event loops on one stack. Begin pushes a loop, Next hands out one queued event per
 * call or blocks in a QEventLoop until there is something to look at, and End pops the loop.
 * Presses and close requests come from code that runs during that wait: they change the queues or
 * flags, and Next checks these again when it wakes.
 */
#include "runtime/gui/event_loops.h"

#include <QEventLoop>
#include <algorithm>

#include "runtime/gui/programming_error.h"

namespace fleetscan::rt {

void EventLoops::Begin(WindowHandle window) {
  DropEnded();
  std::deque<Event> pending;
  if (const auto early = early_.find(window); early != early_.end()) {
    pending = std::move(early->second);
    early_.erase(early);
  }
  loops_.push_back({window, {}, std::move(pending)});
}

Event EventLoops::Current() const { return loops_.empty() ? Event{} : loops_.back().current; }

bool EventLoops::Next(int action) {
  DropEnded();
  if (loops_.empty()) ProgrammingError("NextEvent outside an event loop");
  const std::size_t depth = loops_.size();
  const WindowHandle window = loops_.back().window;
  // The idle hook and the wait can run code that begins, ends or releases loops, which may move or
  // remove the vector's elements. The loop is therefore looked up again by depth and window after
  // each of them.
  const auto still = [&] { return loops_.size() >= depth && loops_[depth - 1].window == window; };
  const auto finish = [&] {
    Loop& loop = loops_[depth - 1];
    // The loop is marked, not popped, so that the End that follows can still answer its window.
    loop.over = true;
    loop.current = {};
    closeRequests_.erase(window);
    return false;
  };
  if (action == kLoopLeave) return finish();
  // Loop actions 0 and 1 both go on to the next event.
  for (bool hooked = false;;) {
    if (!still() || loops_[depth - 1].over) return false;
    // A close request goes before presses still queued, and finish consumes it.
    if (closeRequests_.contains(window)) return finish();
    Loop& loop = loops_[depth - 1];
    if (!loop.pending.empty()) {
      loop.current = loop.pending.front();
      loop.pending.pop_front();
      return true;
    }
    // The hook may itself queue an event or close the window, so the checks above are repeated
    // before blocking; the flag keeps it to one call per wait.
    if (idleHook_ && !hooked) {
      hooked = true;
      idleHook_();
      continue;
    }
    QEventLoop wait;
    wait_ = &wait;
    wait.exec();
    wait_ = nullptr;
    hooked = false;
  }
}

WindowHandle EventLoops::End() {
  if (loops_.empty()) ProgrammingError("EndEventLoop outside an event loop");
  const WindowHandle window = loops_.back().window;
  loops_.pop_back();
  return window;
}

void EventLoops::Press(WindowHandle window, Equate control) {
  if (!Running(window)) return;
  loops_.back().pending.push_back({kEventAccepted, control});
  if (wait_ != nullptr) wait_->quit();
}

void EventLoops::Defer(WindowHandle window, Equate control) {
  if (Running(window)) {
    Press(window, control);
    return;
  }
  early_[window].push_back({kEventAccepted, control});
}

void EventLoops::DropPresses(WindowHandle window, Equate control) {
  const auto pressOf = [control](const Event& event) {
    return event.code == kEventAccepted && event.control == control;
  };
  for (Loop& loop : loops_) {
    if (loop.window == window) std::erase_if(loop.pending, pressOf);
  }
  if (const auto early = early_.find(window); early != early_.end()) std::erase_if(early->second, pressOf);
}

void EventLoops::RequestClose(WindowHandle window) {
  closeRequests_.insert(window);
  if (Waiting() && loops_.back().window == window) wait_->quit();
}

void EventLoops::Closed(WindowHandle window) {
  closeRequests_.erase(window);
  early_.erase(window);
  // Only marked here: a Next lower in the call stack may still be using the loop, and returns
  // false once it sees the mark.
  for (Loop& loop : loops_) {
    if (loop.window == window) loop.over = true;
  }
  if (Waiting() && loops_.back().window == window) wait_->quit();
}

void EventLoops::Released(WindowHandle window) {
  Closed(window);
  std::erase_if(loops_, [window](const Loop& loop) { return loop.window == window; });
}

void EventLoops::DropEnded() {
  while (!loops_.empty() && loops_.back().over) loops_.pop_back();
}

bool EventLoops::Running(WindowHandle window) const {
  return !loops_.empty() && !loops_.back().over && loops_.back().window == window;
}

bool EventLoops::Waiting() const { return wait_ != nullptr && !loops_.empty(); }

}  // namespace fleetscan::rt
