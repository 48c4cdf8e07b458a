// Entry validation. Texts are stored one byte per character, ISO-8859-1, so
// an entry takes only characters that have such a byte; whatever the user
// types or pastes is then exactly what is stored and searched. Each
// validator also says, in a short sentence, why it refused a character.
#ifndef FLEETSCAN_RUNTIME_GUI_ENTRY_VALIDATORS_H_
#define FLEETSCAN_RUNTIME_GUI_ENTRY_VALIDATORS_H_

#include <QValidator>

namespace fleetscan::rt {

class EntryValidator : public QValidator {
  Q_OBJECT
 public:
  using QValidator::QValidator;
  // Why `typed` (a key's text, a paste) could not go into the field: its
  // first character the field cannot hold, or else that the field is full;
  // empty when only the field's length can tell.
  virtual QString Refusal(const QString& typed) const = 0;
};

// Accepts printable ISO-8859-1 characters; refuses anything else, and the
// control characters, which a text field cannot show (a NUL would cut a
// NUL-terminated text short).
class Latin1Validator : public EntryValidator {
  Q_OBJECT
 public:
  using EntryValidator::EntryValidator;
  State validate(QString& input, int& position) const override;
  QString Refusal(const QString& typed) const override;
};

// Whole numbers of up to `digits` digits with an optional minus sign, the
// "n_9" picture; an empty field or a lone minus sign is still being typed.
class NumberValidator : public EntryValidator {
  Q_OBJECT
 public:
  NumberValidator(int digits, QObject* parent);
  State validate(QString& input, int& position) const override;
  QString Refusal(const QString& typed) const override;

 private:
  int digits_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_ENTRY_VALIDATORS_H_
