/*
 * Decides whether a field's text may stand, and explains a refusal. The two sides see different
 * texts: validate gets the whole text as it would become, Refusal only the piece typed or pasted.
 * They share the same character tests, so the character named in a message is one that validate
 * rejects too.
 */
#include "runtime/gui/entry_validators.h"

namespace fleetscan::rt {
namespace {

bool IsPrintableLatin1(QChar c) {
  const char16_t code = c.unicode();
  return (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The character as the user can read it: itself, or its code point where
// it does not show (a tab, a control character). A pair of surrogates is
// one character.
QString Shown(const QString& typed, qsizetype at) {
  const char32_t code = QStringView(typed).mid(at).toUcs4().value(0);
  if (QChar::isPrint(code) && code != u' ') return u'\u201C' + QString::fromUcs4(&code, 1) + u'\u201D';
  // A space comes here as well, as U+0020, since it would not show between quotes.
  return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QValidator::State Latin1Validator::validate(QString& input, int&) const {
  for (QChar c : input) {
    if (!IsPrintableLatin1(c)) return Invalid;
  }
  return Acceptable;
}

QString Latin1Validator::Refusal(const QString& typed) const {
  for (qsizetype i = 0; i < typed.size(); ++i) {
    if (!IsPrintableLatin1(typed[i])) {
      return tr("%1 cannot be entered here: the field takes Latin-1 characters only").arg(Shown(typed, i));
    }
  }
  return {};
}

NumberValidator::NumberValidator(int digits, QObject* parent) : EntryValidator(parent), digits_(digits) {}

QValidator::State NumberValidator::validate(QString& input, int&) const {
  const qsizetype sign = input.startsWith(u'-') ? 1 : 0;
  const qsizetype count = input.size() - sign;
  // The sign is not counted: with 3 digits allowed, -123 passes and 1234 does not.
  if (count > digits_) return Invalid;
  for (qsizetype i = sign; i < input.size(); ++i) {
    if (!IsDigit(input[i])) return Invalid;
  }
  return count == 0 ? Intermediate : Acceptable;
}

QString NumberValidator::Refusal(const QString& typed) const {
  for (qsizetype i = 0; i < typed.size(); ++i) {
    // A minus sign typed in the middle of a number arrives as a text of its own, at index 0, so
    // its index here does not tell its place in the field.
    if (typed[i] == u'-') return tr("A minus sign can only come first");
    if (!IsDigit(typed[i])) {
      return tr("%1 cannot be entered here: the field takes a whole number").arg(Shown(typed, i));
    }
  }
  return tr("The field takes at most %1 digits").arg(digits_);
}

}  // namespace fleetscan::rt
