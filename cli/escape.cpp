/*
 * Writes control characters as visible escapes, for two kinds of text. EscapeField judges single
 * ISO-8859-1 bytes, while EscapeMessage also looks for the two-byte UTF-8 form of U+0080 to
 * U+009F; both spell the result through AppendEscaped.
 */
#include "cli/escape.h"

#include <cstdio>

#include "cli/latin1.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: {
      // Four characters such as \x1B and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
}

bool IsC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string EscapeField(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubled so that a backslash followed by "t" in the data stays distinct from a tab.
    if (byte == '\\') {
      out += "\\\\";
    } else if (IsC0OrDelete(byte) || (byte >= 0x80 && byte <= 0x9F)) {
      AppendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string EscapeMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // 0 after the last byte, so a lone 0xC2 at the end is kept.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (IsC0OrDelete(byte)) {
      AppendEscaped(out, byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      AppendEscaped(out, next);  // U+0080 to U+009F by its code point
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ShownField(std::string_view latin1Field) {
  // Escaping must precede the conversion: 0xC0 becomes C3 80 in UTF-8, and EscapeField would take
  // that 0x80 for a control.
  return Latin1ToTerminal(EscapeField(rt::TrimTrailingBlanks(latin1Field)));
}

}  // namespace fleetscan::cli
