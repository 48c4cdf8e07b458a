#include "runtime/gui/work_pacer.h"

#include <QCoreApplication>
#include <algorithm>

namespace fleetscan::rt {
namespace {

constexpr qint64 kFrameMs = 16;
constexpr int kLongestStride = 1024;

}  // namespace

void WorkPacer::Step(QWidget& window) {
  // The first step starts the clock: short work never greys the window.
  if (!sinceEvents_.isValid()) {
    sinceEvents_.start();
    stride_ = untilCheck_ = 1;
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
  if (held_ == nullptr) return;
  // Input deferred during the work reaches a disabled window and is dropped.
  QCoreApplication::processEvents();
  held_->setEnabled(true);
  if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus();
  held_ = nullptr;
  focus_ = nullptr;
}

}  // namespace fleetscan::rt
