// A one-line entry field that, like a dialog's entries, selects its whole
// text when it gets the focus other than by a click, so that typing
// replaces the value shown (the creator's "0", a count it refused).
#ifndef FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_
#define FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_

#include <QLineEdit>

namespace fleetscan::rt {

class EntryField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_
