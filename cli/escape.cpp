/*
 * Replaces control bytes by printable backslash escapes, in two ways. EscapeField and
 * EscapeMessage build a new string byte by byte; ShownField and AppendShownField size a buffer for
 * WriteShownField, which drops trailing blanks and converts to the terminal's encoding in the same
 * pass. Fields are ISO-8859-1 and double the backslash, while messages keep it and look for the
 * controls above 0x7F as UTF-8 pairs.
 */
#include "cli/escape.h"

#include "cli/latin1.h"
#include "cli/plain_run.h"

namespace fleetscan::cli {

namespace {

// Writes the escape of `byte` at `to`, at most 4 bytes; returns its end.
char* WriteEscaped(char* to, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *to++ = '\\';
  switch (byte) {
    case '\t': *to++ = 't'; break;
    case '\n': *to++ = 'n'; break;
    case '\r': *to++ = 'r'; break;
    // 0x1B becomes \x1B: its high four bits give 1, its low four B.
    default:
      *to++ = 'x';
      *to++ = kHex[byte >> 4];
      *to++ = kHex[byte & 0xF];
  }
  return to;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  char escaped[4];
  out.append(escaped, WriteEscaped(escaped, byte));
}

bool IsC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string EscapeField(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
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
    // Past the end `next` counts as 0, so a 0xC2 that ends the text is kept as it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (IsC0OrDelete(byte)) {
      AppendEscaped(out, byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // The second byte of such a pair equals the code point, so C2 9B comes out as \x9B; the
      // extra step of `i` keeps that byte from being copied too.
      AppendEscaped(out, next);  // U+0080 to U+009F by its code point
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ShownField(std::string_view latin1Field) {
  std::string shown;
  AppendShownField(shown, latin1Field, LocaleIsUtf8());
  return shown;
}

void AppendShownField(std::string& out, std::string_view latin1Field, bool utf8) {
  char local[4 * 64];
  std::string wide;
  // Four output bytes for each input byte is the worst case (\xHH), so 256 bytes on the stack hold
  // a field of up to 64; a longer one resizes `wide` first.
  char* const shown = latin1Field.size() <= 64 ? local : (wide.resize(4 * latin1Field.size()), wide.data());
  out.append(shown, WriteShownField(shown, latin1Field, utf8));
}

char* WriteShownField(char* to, std::string_view latin1Field, bool utf8) {
  const std::string_view field = latin1Field.substr(0, WithoutTrailingBlanks(latin1Field));
  return WriteWithEscapes(to, field, '\\', '\\', [utf8](char* out, unsigned char byte) {
    if (byte == '\\') {
      out[0] = out[1] = '\\';
      return out + 2;
    }
    // This has to come before the UTF-8 conversion, which would turn 0x80 to 0x9F into live
    // two-byte controls.
    if (IsC0OrDelete(byte) || (byte >= 0x80 && byte <= 0x9F)) return WriteEscaped(out, byte);
    if (utf8) return WriteLatin1AsUtf8(out, byte);
    *out = static_cast<char>(byte);
    return out + 1;
  });
}

}  // namespace fleetscan::cli
