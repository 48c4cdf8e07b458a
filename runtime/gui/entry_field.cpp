#include "runtime/gui/entry_field.h"

#include <QFocusEvent>

namespace rt {

void EntryField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click places the cursor where it lands; every other way in selects.
  if (event->reason() != Qt::MouseFocusReason && !isReadOnly()) selectAll();
}

}  // namespace rt
