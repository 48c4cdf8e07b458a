// Texts from a file or an argument made safe to print: no byte of them can
// end a line or drive the terminal.
#ifndef FLEETSCAN_CLI_ESCAPE_H_
#define FLEETSCAN_CLI_ESCAPE_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/plain_run.h"

namespace fleetscan::cli {

// A field of the file (ISO-8859-1) with its control characters written out,
// as `ls` and `rg` show them: "\t", "\n", "\r", "\\" for the backslash
// itself, and "\xHH" for every other byte from 0x00 to 0x1F, 0x7F and the
// controls 0x80 to 0x9F. Other bytes are kept; convert the result with
// Latin1ToTerminal.
std::string EscapeField(std::string_view latin1);

// A field of a record as the command line shows it, in `show` and in
// `scan --show`: trailing blanks dropped, escaped by EscapeField, in the
// terminal's encoding.
std::string ShownField(std::string_view latin1Field);

// ShownField's text appended to `out`, for a terminal whose encoding is
// UTF-8 when `utf8` (LocaleIsUtf8), in one pass: a listing of millions of
// records shows each field at little more than the cost of its bytes.
void AppendShownField(std::string& out, std::string_view latin1Field, bool utf8);

// The same written at `to`, which has room for 4 bytes a byte of the
// field; returns the end of what it wrote.
char* WriteShownField(char* to, std::string_view latin1Field, bool utf8);

// The same for a field of `width` bytes at `field`, its width a constant:
// a field with nothing to escape goes out in a few moves.
template <std::size_t width>
char* WriteShownField(char* to, const char* field, bool utf8) {
  std::size_t kept;
  if (!PlainField<width>(field, '\\', '\\', kept)) return WriteShownField(to, std::string_view(field, width), utf8);
  std::memcpy(to, field, width);
  return to + kept;
}

// A message for standard error (a file name, an argument, a system's
// reason, in the terminal's encoding): bytes 0x00 to 0x1F and 0x7F, and the
// UTF-8 controls U+0080 to U+009F, become "\xHH" ("\t", "\n", "\r" for the
// common three); everything else, the backslash included, is kept.
std::string EscapeMessage(std::string_view text);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_ESCAPE_H_
