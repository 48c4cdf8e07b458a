#include "runtime/gui/entry_field.h"

#include <QFocusEvent>

namespace fleetscan::rt {

void EntryField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click places the cursor where it lands; every other way in selects.
  if (event->reason() != Qt::MouseFocusReason && !isReadOnly()) selectAll();
}

}  // namespace fleetscan::rt
