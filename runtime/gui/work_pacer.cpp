#include "runtime/gui/work_pacer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace fleetscan::rt {
namespace {

constexpr qint64 kFrameMs = 16;
constexpr int kLongestStride = 1024;

// While work runs, Escape on its window asks to close the window, as the
// close box does: the window's buttons are disabled, or the whole window is
// held and takes no keys.
class EscapeCloses : public QObject {
 public:
  explicit EscapeCloses(QWidget& window) : window_(&window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || window_ == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_Escape || widget == nullptr || widget->window() != window_) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    window_->close();
    return true;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

void WorkPacer::Step(QWidget& window) {
  // The first step starts the clock: short work never greys the window.
  if (!sinceEvents_.isValid()) {
    sinceEvents_.start();
    stride_ = untilCheck_ = 1;
    working_ = &window;
    WatchEscape(window);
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
    WatchEscape(window);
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

void WorkPacer::WatchEscape(QWidget& window) {
  escapeFilter_ = std::make_unique<EscapeCloses>(window);
  QCoreApplication::instance()->installEventFilter(escapeFilter_.get());
}

void WorkPacer::Settle() {
  sinceEvents_.invalidate();
  if (held_ == nullptr) {
    escapeFilter_.reset();
    return;
  }
  // Input deferred during the work reaches a disabled window and is dropped,
  // but for Escape, which still asks to close it.
  QCoreApplication::processEvents();
  escapeFilter_.reset();
  held_->setEnabled(true);
  if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus();
  held_ = nullptr;
  focus_ = nullptr;
}

}  // namespace fleetscan::rt
