// Long work inside one pass of a loop, such as building the data file, sets
// its gauge again and again without returning to the loop. At those moments
// the pacer lets Qt paint and handle events, at most about 60 times a
// second. The window is held disabled from the first such step until the
// work is over and pending input has drained, so that a click made during
// the work is dropped and never fires later; a close request is taken by
// the window's loop, which ends at its next pass. Escape on the window is
// such a close request while the work runs, and the Quit keys ask the same
// of the frame.
#ifndef FLEETSCAN_RUNTIME_GUI_WORK_PACER_H_
#define FLEETSCAN_RUNTIME_GUI_WORK_PACER_H_

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace fleetscan::rt {

// Until the object returned goes, Escape on `window` asks to close it, as
// its close box does, and the Quit keys ask the frame to close, even while
// the window is disabled or held.
std::unique_ptr<QObject> WatchCloseKeys(QWidget& window);

class WorkPacer {
 public:
  // A step of the work in `window`; cheap when no time is due.
  void Step(QWidget& window);
  // The work is over: any other runtime operation says so.
  void Settle();
  // The window of the work that runs, from its first step until it is
  // over; nullptr when none runs.
  QWidget* Working() const { return sinceEvents_.isValid() ? working_.data() : nullptr; }

 private:
  // The clock is read only every `stride_` steps, a stride that grows while
  // steps are quick and shrinks when they are slow, so that reading it costs
  // next to nothing and events still come about once a frame.
  QElapsedTimer sinceEvents_;
  int stride_ = 1;
  int untilCheck_ = 1;
  QPointer<QWidget> working_;
  QPointer<QWidget> held_;
  QPointer<QWidget> focus_;
  std::unique_ptr<QObject> keysFilter_;  // WatchCloseKeys while the work runs
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_WORK_PACER_H_
