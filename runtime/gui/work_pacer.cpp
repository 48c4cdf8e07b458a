#include "runtime/gui/work_pacer.h"

#include <QCoreApplication>

namespace rt {
namespace {

constexpr qint64 kFrameMs = 16;

}  // namespace

void WorkPacer::Step(QWidget& window) {
  // The first step starts the clock: short work never greys the window.
  if (!sinceEvents_.isValid()) {
    sinceEvents_.start();
    return;
  }
  if (sinceEvents_.elapsed() < kFrameMs) return;
  if (held_ != &window) {
    Settle();
    held_ = &window;
    focus_ = window.focusWidget();
    window.setEnabled(false);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

}  // namespace rt
