// A one-line entry field that, like a dialog's entries, selects its whole
// text when it gets the focus other than by a click, so that typing
// replaces the value shown (the creator's "0", a count it refused). What
// it refuses to take (a character its variable cannot hold, one past its
// length) it says why at once, in a tooltip at the field, and leaves its
// text as it was.
#ifndef FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_
#define FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_

#include <QLineEdit>

namespace fleetscan::rt {

class EntryField : public QLineEdit {
  Q_OBJECT

 public:
  explicit EntryField(QWidget* parent = nullptr);

  // Why the field refused `typed`, in a short sentence.
  QString RefusalOf(const QString& typed) const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowRefusal();

  // The text of the key being handled; outside a key press a refusal comes
  // from a paste, of the clipboard's text.
  const QString* typing_ = nullptr;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_ENTRY_FIELD_H_
