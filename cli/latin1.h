// Texts between the terminal and the demo data file, which holds one byte
// per character in ISO-8859-1.
#ifndef FLEETSCAN_CLI_LATIN1_H_
#define FLEETSCAN_CLI_LATIN1_H_

#include <string>
#include <string_view>

#include "runtime/core/status_or.h"

namespace fleetscan::cli {

// Whether the locale's character set is UTF-8. Needs setlocale(LC_CTYPE, "")
// done first, as main does.
bool LocaleIsUtf8();

// An argument as the file stores it. In a UTF-8 locale a valid UTF-8
// argument is converted to ISO-8859-1; a character above U+00FF then is an
// invalid argument (never a stand-in such as "?"). Otherwise (another
// locale, or bytes that are not UTF-8) the bytes are taken as they are.
rt::StatusOr<std::string> ArgumentToLatin1(std::string_view argument);

// A text of the file for the terminal: converted to UTF-8 in a UTF-8 locale,
// otherwise the bytes as they are.
std::string Latin1ToTerminal(std::string_view text);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_LATIN1_H_
