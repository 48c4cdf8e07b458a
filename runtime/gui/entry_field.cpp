#include "runtime/gui/entry_field.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolTip>

#include "runtime/gui/entry_validators.h"

namespace fleetscan::rt {

EntryField::EntryField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::inputRejected, this, &EntryField::ShowRefusal);
}

void EntryField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click places the cursor where it lands; every other way in selects.
  if (event->reason() != Qt::MouseFocusReason && !isReadOnly()) selectAll();
}

void EntryField::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : event->text();
  typing_ = &typed;
  QLineEdit::keyPressEvent(event);
  typing_ = nullptr;
}

QString EntryField::RefusalOf(const QString& typed) const {
  if (const auto* entry = qobject_cast<const EntryValidator*>(validator())) {
    if (QString reason = entry->Refusal(typed); !reason.isEmpty()) return reason;
  }
  return tr("The field takes at most %1 characters").arg(maxLength());
}

void EntryField::ShowRefusal() {
  const QString typed = typing_ != nullptr ? *typing_ : QGuiApplication::clipboard()->text();
  // Below the field, where the eye is, as a tooltip of its own would be.
  QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusalOf(typed), this);
}

}  // namespace fleetscan::rt
