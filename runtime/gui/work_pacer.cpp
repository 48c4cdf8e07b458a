#include "runtime/gui/work_pacer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

#include "runtime/gui/bound_window.h"
#include "runtime/gui/quit_keys.h"

namespace fleetscan::rt {
namespace {

constexpr qint64 kFrameMs = 16;
constexpr int kLongestStride = 1024;

// While work runs, the window's buttons are disabled, or the whole window is
// held and takes no keys; two keys still act on it: Escape asks to close
// the window, as the close box does, and the desktop's Quit keys ask the
// frame to close, as they do on a window at rest.
class HeldWindowKeys : public QObject {
 public:
  explicit HeldWindowKeys(QWidget& window) : window_(&window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || window_ == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) return false;
    if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      window_->close();
      return true;
    }
    if (auto* bound = qobject_cast<BoundWindow*>(window_.data()); IsQuitKey(*key) && bound != nullptr) {
      emit bound->QuitRequested();
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

std::unique_ptr<QObject> WatchCloseKeys(QWidget& window) {
  auto keys = std::make_unique<HeldWindowKeys>(window);
  QCoreApplication::instance()->installEventFilter(keys.get());
  return keys;
}

void WorkPacer::Step(QWidget& window) {
  // The first step starts the clock: short work never greys the window.
  if (!sinceEvents_.isValid()) {
    sinceEvents_.start();
    stride_ = untilCheck_ = 1;
    working_ = &window;
    keysFilter_ = WatchCloseKeys(window);
    return;
  }
  if (--untilCheck_ > 0) return;
  const qint64 elapsed = sinceEvents_.elapsed();
  if (elapsed < kFrameMs) {
    stride_ = std::min(2 * stride_, kLongestStride);
    untilCheck_ = stride_;
    return;
  }
  if (elapsed > 2 * kFrameMs) stride_ = std::max(1, stride_ / 2);
  untilCheck_ = stride_;
  if (held_ != &window) {
    Settle();
    keysFilter_ = WatchCloseKeys(window);
    held_ = &window;
    focus_ = window.focusWidget();
    window.setEnabled(false);
  }
  // Everything, input included: the held window drops what the user does
  // to it at once, and a close request is seen while the work goes on (Qt
  // counts a close among the input it would otherwise defer).
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

void WorkPacer::Settle() {
  sinceEvents_.invalidate();
  if (held_ == nullptr) {
    keysFilter_.reset();
    return;
  }
  // Input deferred during the work reaches a disabled window and is dropped,
  // but for Escape and the Quit keys, which still ask to close it or the frame.
  QCoreApplication::processEvents();
  keysFilter_.reset();
  held_->setEnabled(true);
  if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus();
  held_ = nullptr;
  focus_ = nullptr;
}

}  // namespace fleetscan::rt
