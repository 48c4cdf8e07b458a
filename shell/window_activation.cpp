#include "shell/window_activation.h"

#include <QApplication>
#include <QWidget>

#include "runtime/gui/testing.h"

namespace shell {

void BringProgramToFront(const QByteArray& token) {
  QWidget* frame = rt::testing::FindWindow("$APPWIN");
  if (!frame) return;
  if (frame->isMinimized()) frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
  // A procedure's window is modal while it is open, so it is the one to use.
  QWidget* active = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : frame;
  // Qt's Wayland support hands this token to the compositor when it next
  // activates a window; without it the compositor may refuse the focus.
  if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", token);
  active->raise();
  active->activateWindow();
}

}  // namespace shell
