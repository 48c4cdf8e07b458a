#include "shell/window_activation.h"

#include <QGuiApplication>

#include "runtime/gui/runtime.h"

namespace fleetscan::shell {

void BringProgramToFront(const QByteArray& token) {
  // Qt's Wayland support hands this token to the compositor when it next
  // activates a window; without it the compositor may refuse the focus.
  if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", token);
  rt::BringToFront();
}

}  // namespace fleetscan::shell
