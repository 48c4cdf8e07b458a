#include <QApplication>

#include "runtime/gui/runtime.h"
#include "runtime/gui/runtime_state.h"

namespace fleetscan::rt {

void BringToFront() {
  QWidget* frame = State().Frame();
  if (frame == nullptr) return;
  if (frame->isMinimized()) frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
  // A procedure's window is modal while it is open, so it is the one to use.
  QWidget* active = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : frame;
  active->raise();
  active->activateWindow();
}

}  // namespace fleetscan::rt
