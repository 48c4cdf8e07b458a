#include "runtime/gui/push_button.h"

#include <QShortcutEvent>

namespace fleetscan::rt {

bool PushButton::event(QEvent* event) {
  // An access letter that names this button alone is a press, as a click;
  // one shared with other controls still only moves the focus (Qt's way).
  if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
    if (isEnabled()) click();
    return true;
  }
  return QPushButton::event(event);
}

}  // namespace fleetscan::rt
