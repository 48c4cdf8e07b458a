// The window services, on the bound windows and the event loops.
#include "runtime/gui/runtime.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "runtime/gui/file_strip.h"
#include "runtime/gui/gauge.h"
#include "runtime/gui/latin1.h"
#include "runtime/gui/programming_error.h"
#include "runtime/gui/runtime_state.h"
#include "runtime/gui/window_builder.h"
#include "windows/bind_check.h"

namespace fleetscan::rt {

BoundWindow& RuntimeState::Window(WindowHandle handle) {
  const auto found = windows.find(handle);
  if (found == windows.end()) ProgrammingError("no window is bound to handle " + std::to_string(handle));
  return *found->second;
}

WindowHandle RuntimeState::FrameHandle() const {
  for (const auto& [handle, window] : windows) {
    if (window->Definition().bindKind == windows::BindKind::kFrame) return handle;
  }
  return 0;
}

BoundWindow* RuntimeState::Frame() {
  const WindowHandle frame = FrameHandle();
  return frame == 0 ? nullptr : windows.at(frame).get();
}

WindowHandle RuntimeState::CurrentHandle() {
  if (openOrder.empty()) ProgrammingError("a control operation with no window open");
  return openOrder.back();
}

BoundWindow& RuntimeState::Current() { return Window(CurrentHandle()); }

RuntimeState& State() {
  static RuntimeState* state = new RuntimeState;
  return *state;
}

namespace {

QWidget& ControlOf(BoundWindow& window, Equate control) {
  QWidget* widget = window.Control(control);
  if (widget == nullptr) {
    ProgrammingError("window \"" + std::string(window.Definition().id) + "\" has no control " +
                     std::to_string(control));
  }
  return *widget;
}

// Whether a property's name is `lowerCase`, in any case.
bool IsProperty(std::string_view name, std::string_view lowerCase) {
  return name.size() == lowerCase.size() &&
         std::equal(name.begin(), name.end(), lowerCase.begin(),
                    [](char a, char b) { return (a | 0x20) == b; });
}

// Sets the property on the widget; false when it has none of that name. A
// gauge has "VALUE"; a file's strip "READ" (the part read) and "MARK" (a
// tick more), all in percent.
bool SetProperty(QWidget& widget, std::string_view name, double value) {
  if (auto* gauge = qobject_cast<Gauge*>(&widget); gauge != nullptr && IsProperty(name, "value")) {
    gauge->SetPercent(value);
    return true;
  }
  if (auto* strip = qobject_cast<FileStrip*>(&widget)) {
    if (IsProperty(name, "read")) {
      strip->SetRead(value);
      return true;
    }
    if (IsProperty(name, "mark")) {
      strip->AddMark(value);
      return true;
    }
  }
  return false;
}

// Windows are placed from the top left of the screen's free area, the
// procedures' windows from the frame's when it is open.
QPoint OriginFor(const BoundWindow& window) {
  if (window.Definition().bindKind == windows::BindKind::kWindow) {
    if (const BoundWindow* frame = State().Frame(); frame != nullptr && frame->isVisible()) {
      return frame->geometry().topLeft();
    }
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry().topLeft() : QPoint();
}

// What the frame's status bar shows when no button's message is up: the
// figures of the last search, or else the folder the program works in.
QString RestingStatus() {
  const RuntimeState& state = State();
  if (!state.frameStatus.empty() || state.workingFolder.isEmpty()) return FromLatin1(state.frameStatus);
  return QStringLiteral("Working in %1").arg(state.workingFolder);
}

void ShowRestingStatus() {
  for (auto& [handle, window] : State().windows) {
    if (window->Definition().statusBar) window->SetRestingStatus(RestingStatus());
  }
}

// The work off the GUI thread while `window` waits for it, or nullptr.
RuntimeState::OffThread* OffThreadOn(WindowHandle window) {
  RuntimeState::OffThread* busy = State().offThread;
  return busy != nullptr && busy->window == window ? busy : nullptr;
}

// The window whose work runs, off the GUI thread or in one pass of its
// loop; 0 when none.
WindowHandle WorkingWindow() {
  RuntimeState& state = State();
  if (state.offThread != nullptr) return state.offThread->window;
  const QWidget* working = state.pacer.Working();
  for (const auto& [handle, window] : state.windows) {
    if (window.get() == working) return handle;
  }
  return 0;
}

// The work off the GUI thread is asked to stop, and the window's loop to end
// at its next pass.
void StopOffThreadWork(RuntimeState::OffThread& busy, WindowHandle window) {
  State().loops.RequestClose(window);
  if (busy.stopped || !busy.stop) return;
  busy.stopped = true;
  busy.stop();
}

}  // namespace

void UseWindowCatalog(const windows::Catalog& catalog) { State().catalog = catalog; }

void BindWindow(BindKind kind, WindowHandle& handle, std::string_view moduleId,
                std::string_view windowId, std::initializer_list<Bound> variables) {
  BindWindow(kind, handle, moduleId, windowId, std::span<const Bound>(variables.begin(), variables.size()));
}

void BindWindow(BindKind kind, WindowHandle& handle, std::string_view moduleId,
                std::string_view windowId, std::span<const Bound> variables) {
  State().pacer.Settle();
  const std::optional<windows::Catalog>& catalog = State().catalog;
  if (!catalog) {
    ProgrammingError("window \"" + std::string(windowId) + "\" is bound before the program handed over its windows");
  }
  if (const auto problem = windows::BindProblem(*catalog, moduleId, windowId, kind, variables)) {
    ProgrammingError(*problem);
  }
  const windows::Definition* definition = catalog->Find(moduleId, windowId);
  std::unique_ptr<BoundWindow> window = BuildWindow(*definition, variables);
  const WindowHandle bound = ++State().lastHandle;
  QObject::connect(window.get(), &BoundWindow::Pressed, window.get(), [bound](Equate control) {
    if (RuntimeState::OffThread* busy = OffThreadOn(bound)) {
      if (control == busy->stopButton) {
        StopOffThreadWork(*busy, bound);
      } else {
        State().loops.Defer(bound, control);  // acted on after the work, in order
      }
      return;
    }
    State().loops.Press(bound, control);
  });
  QObject::connect(window.get(), &BoundWindow::CloseRequested, window.get(), [bound] {
    RuntimeState& state = State();
    if (RuntimeState::OffThread* busy = OffThreadOn(bound)) {
      StopOffThreadWork(*busy, bound);
      return;
    }
    // The frame closed while a procedure's window is open, working or not:
    // that window is asked to close first, as by its own close box, and the
    // frame's loop ends once the procedure has returned.
    if (state.Window(bound).Definition().bindKind == windows::BindKind::kFrame) {
      WindowHandle first = WorkingWindow();
      if (first == 0) first = state.CurrentHandle();
      if (first != bound) emit state.Window(first).CloseRequested();
    }
    state.loops.RequestClose(bound);
  });
  QObject::connect(window.get(), &BoundWindow::QuitRequested, window.get(), [bound] {
    // The frame closes as by its close button; a window bound without one
    // (in tests) closes itself.
    RuntimeState& state = State();
    BoundWindow* frame = state.Frame();
    emit (frame != nullptr ? *frame : state.Window(bound)).CloseRequested();
  });
  if (definition->bindKind == windows::BindKind::kFrame && !State().blockedCloses) {
    State().blockedCloses = BlockedCloseFilter::ForThisDisplay();
    if (State().blockedCloses) qApp->installNativeEventFilter(State().blockedCloses.get());
  }
  if (definition->statusBar) window->SetRestingStatus(RestingStatus());
  State().windows[bound] = std::move(window);
  handle = bound;
}

void PrepareFrame() {
  // The frame is complete from its binding on; only long work may be left
  // to settle.
  State().pacer.Settle();
}

void OpenWindow(WindowHandle handle) {
  RuntimeState& state = State();
  state.pacer.Settle();
  BoundWindow& window = state.Window(handle);
  window.Redisplay(0);
  const windows::Box& place = window.Definition().box;
  window.move(OriginFor(window) + QPoint(window.Units().X(place.x), window.Units().Y(place.y)));
  std::erase(state.openOrder, handle);
  state.openOrder.push_back(handle);
  window.show();
  window.activateWindow();
}

void CloseWindow(WindowHandle handle) {
  RuntimeState& state = State();
  state.pacer.Settle();
  state.Window(handle).hide();
  std::erase(state.openOrder, handle);
  state.loops.Closed(handle);
}

void ReleaseWindow(WindowHandle handle) {
  RuntimeState& state = State();
  CloseWindow(handle);
  state.loops.Released(handle);
  state.windows.erase(handle);
}

void BeginEventLoop() {
  RuntimeState& state = State();
  state.pacer.Settle();
  state.loops.Begin(state.CurrentHandle());
}

int CurrentEvent() { return State().loops.Current().code; }

Equate CurrentControl() { return State().loops.Current().control; }

Equate AcceptedControl() {
  const Event event = State().loops.Current();
  return event.code == kEventAccepted ? event.control : 0;
}

int NextEvent(int loopAction) {
  State().pacer.Settle();
  return State().loops.Next(loopAction) ? 0 : 1;
}

bool CloseRequested() { return State().loops.CloseRequested(State().CurrentHandle()); }

bool ProgramClosing() {
  const WindowHandle frame = State().FrameHandle();
  return frame != 0 && State().loops.CloseRequested(frame);
}

void EndEventLoop(int) {
  State().pacer.Settle();
  CloseWindow(State().loops.End());
}

void SelectControl(Equate control, std::uint32_t row) {
  RuntimeState& state = State();
  state.pacer.Settle();
  QWidget& widget = ControlOf(state.Current(), control);
  widget.setFocus(Qt::OtherFocusReason);
  auto* list = qobject_cast<QAbstractItemView*>(&widget);
  if (list == nullptr || row == 0) return;
  // The row asked for may be one the queue gained since the list was last
  // shown: the list takes in its queue first.
  state.Current().Redisplay(control);
  const QModelIndex index = list->model()->index(static_cast<int>(row - 1), 0);
  if (!index.isValid()) return;
  list->setCurrentIndex(index);
  list->scrollTo(index);
}

void DisableControl(Equate control) {
  RuntimeState& state = State();
  state.pacer.Settle();
  ControlOf(state.Current(), control).setEnabled(false);
  // A press made before cannot be carried out any more.
  state.loops.DropPresses(state.CurrentHandle(), control);
}

void EnableControl(Equate control) {
  State().pacer.Settle();
  ControlOf(State().Current(), control).setEnabled(true);
}

void Redisplay(Equate control) {
  State().pacer.Settle();
  State().Current().Redisplay(control);
}

void SetControlProperty(Equate control, std::string_view name, double value) {
  RuntimeState& state = State();
  // A build sets its gauge millions of times: the control found last is
  // taken again without looking it up.
  RuntimeState::ControlFound& last = state.lastControl;
  const WindowHandle handle = state.CurrentHandle();
  if (last.window != handle || last.control != control || last.widget.isNull()) {
    BoundWindow& window = state.Window(handle);
    last = {handle, control, &ControlOf(window, control), &window};
  }
  BoundWindow& window = *last.boundWindow;
  if (state.propertyHook) state.propertyHook(window.Definition().id, control, name, value);
  if (!SetProperty(*last.widget, name, value)) {
    ProgrammingError("control " + std::to_string(control) + " of window \"" +
                     std::string(window.Definition().id) + "\" has no property \"" +
                     std::string(name) + "\"");
  }
  // Work off the GUI thread leaves Qt's own loop running: nothing to pace.
  if (state.offThread == nullptr) state.pacer.Step(window);
}

void SetControlText(Equate control, std::string_view text) {
  // Part of long work, as a gauge's value: the window stays held.
  BoundWindow& window = State().Current();
  auto* label = qobject_cast<QLabel*>(&ControlOf(window, control));
  if (label == nullptr) {
    ProgrammingError("control " + std::to_string(control) + " of window \"" +
                     std::string(window.Definition().id) + "\" shows no text of its own");
  }
  label->setText(FromLatin1(text));
  // Shown now: long work may follow that leaves no time for painting.
  label->repaint();
}

void ShowFrameStatus(std::string_view text) {
  State().frameStatus = std::string(text);
  ShowRestingStatus();
}

void ShowWorkingFolder(const std::filesystem::path& folder) {
  State().workingFolder = QFile::decodeName(QByteArray::fromStdString(folder.native()));
  ShowRestingStatus();
}

namespace {

// When work off the GUI thread counts as long, and how often its progress
// is shown from then on.
constexpr std::chrono::milliseconds kLongWorkAfter{200};
constexpr std::chrono::milliseconds kProgressEvery{250};

// Often enough that the gauge's values keep up with a fast build; the
// gauge and the figures paint at their own pace.
constexpr int kProgressMs = 4;

// While alive, the work off the GUI thread, which the current window waits
// for: presses and close requests of that window go to it.
class OffThreadWork {
 public:
  OffThreadWork(Equate stopButton, std::function<void()> stop)
      : busy_{State().CurrentHandle(), stopButton, std::move(stop)} {
    RuntimeState& state = State();
    state.pacer.Settle();
    if (state.offThread != nullptr) ProgrammingError("work off the GUI thread while other such work runs");
    state.offThread = &busy_;
  }
  ~OffThreadWork() { State().offThread = nullptr; }
  OffThreadWork(const OffThreadWork&) = delete;
  OffThreadWork& operator=(const OffThreadWork&) = delete;

 private:
  RuntimeState::OffThread busy_;
};

// Work that is over at once shows nothing of its own. While alive, it
// turns the cursor busy once the work has run long, and then calls
// `progress`, if any, a few times a second.
class LongWorkProgress {
 public:
  explicit LongWorkProgress(std::function<void()> progress) : progress_(std::move(progress)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (!long_) {
        long_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        timer_.setSingleShot(false);
        timer_.start(kProgressEvery);
      }
      if (progress_) progress_();
    });
    timer_.start(kLongWorkAfter);
  }
  ~LongWorkProgress() {
    timer_.stop();
    if (long_) QApplication::restoreOverrideCursor();
  }
  LongWorkProgress(const LongWorkProgress&) = delete;
  LongWorkProgress& operator=(const LongWorkProgress&) = delete;

 private:
  std::function<void()> progress_;
  QTimer timer_;
  bool long_ = false;
};

// While alive, calls `progress` every few milliseconds and soon after each
// Wake, never within a call of its own (a call may show a message), and
// again at once, after the events that came meanwhile, while it answers
// that it has more to do. It leaves the cursor as it is: work that shows
// its own progress may ask a question meanwhile.
class ProgressPump {
 public:
  explicit ProgressPump(std::function<bool()> progress) : progress_(std::move(progress)) {
    QObject::connect(&ticks_, &QTimer::timeout, &context_, [this] { Call(); });
    ticks_.start(kProgressMs);
  }
  ProgressPump(const ProgressPump&) = delete;
  ProgressPump& operator=(const ProgressPump&) = delete;

  // Has `progress` called soon; from any thread.
  void Wake() {
    QMetaObject::invokeMethod(&context_, [this] { Call(); }, Qt::QueuedConnection);
  }

  // Once the work has ended: calls `progress` until it has nothing left to do.
  void Drain() {
    ticks_.stop();
    inProgress_ = true;
    while (progress_()) {
    }
  }

 private:
  void Call() {
    if (inProgress_) return;
    inProgress_ = true;
    const bool more = progress_();
    inProgress_ = false;
    if (more) Wake();
  }

  std::function<bool()> progress_;
  QObject context_;  // the calls still queued go with it
  QTimer ticks_;
  bool inProgress_ = false;
};

// Runs `work` on a worker thread while this thread takes events, and
// returns once it has ended with what it threw, if anything.
std::exception_ptr RunOnWorker(const std::function<void()>& work) {
  QEventLoop wait;
  bool finished = false;  // on this thread: the end may come before the wait
  std::exception_ptr thrown;
  std::thread worker([&work, &wait, &finished, &thrown] {
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &wait,
        [&wait, &finished] {
          finished = true;
          wait.quit();
        },
        Qt::QueuedConnection);
  });
  if (State().offThreadHook) State().offThreadHook();
  if (!finished) wait.exec();
  worker.join();
  return thrown;
}

}  // namespace

void RunOffThread(const std::function<void()>& work, Equate stopButton, const std::function<void()>& stop,
                  const std::function<void()>& progress) {
  const OffThreadWork busy(stopButton, stop);
  const LongWorkProgress shown(progress);
  if (const std::exception_ptr thrown = RunOnWorker(work)) std::rethrow_exception(thrown);
}

void RunOffThreadWithProgress(const std::function<void(const std::function<void()>& wake)>& work,
                              const std::function<bool()>& progress) {
  // The window's own keys may be disabled with its buttons: Escape and the
  // Quit keys still ask to close it, as on a window held by long work.
  const std::unique_ptr<QObject> keys = WatchCloseKeys(State().Current());
  const OffThreadWork busy(0, {});
  ProgressPump pump(progress);
  const std::function<void()> wake = [&pump] { pump.Wake(); };
  const std::exception_ptr thrown = RunOnWorker([&work, &wake] { work(wake); });
  pump.Drain();
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace fleetscan::rt
