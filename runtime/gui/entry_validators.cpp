#include "runtime/gui/entry_validators.h"

namespace fleetscan::rt {
namespace {

bool IsPrintableLatin1(QChar c) {
  const char16_t code = c.unicode();
  return (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
}

}  // namespace

QValidator::State Latin1Validator::validate(QString& input, int&) const {
  for (QChar c : input) {
    if (!IsPrintableLatin1(c)) return Invalid;
  }
  return Acceptable;
}

NumberValidator::NumberValidator(int digits, QObject* parent) : QValidator(parent), digits_(digits) {}

QValidator::State NumberValidator::validate(QString& input, int&) const {
  const qsizetype sign = input.startsWith(u'-') ? 1 : 0;
  const qsizetype count = input.size() - sign;
  if (count > digits_) return Invalid;
  for (qsizetype i = sign; i < input.size(); ++i) {
    if (input[i] < u'0' || input[i] > u'9') return Invalid;
  }
  return count == 0 ? Intermediate : Acceptable;
}

}  // namespace fleetscan::rt
