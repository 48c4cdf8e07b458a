#include "cli/latin1.h"

#include <langinfo.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace fleetscan::cli {

bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

rt::StatusOr<std::string> ArgumentToLatin1(std::string_view argument) {
  if (!LocaleIsUtf8()) return std::string(argument);
  // The C library decodes UTF-8 strictly (no overlong forms, no surrogates),
  // and its wide characters are Unicode code points.
  std::string latin1;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < argument.size();) {
    wchar_t character = 0;
    std::size_t used = std::mbrtowc(&character, argument.data() + at,
                                    argument.size() - at, &state);
    if (used == static_cast<std::size_t>(-1) ||
        used == static_cast<std::size_t>(-2)) {
      return std::string(argument);  // not UTF-8: the bytes as they are
    }
    if (static_cast<unsigned>(character) > 0xFF) {
      char codePoint[16];
      std::snprintf(codePoint, sizeof codePoint, "U+%04X",
                    static_cast<unsigned>(character));
      return rt::Status::InvalidArgument("\"" + std::string(argument) + "\" holds " + codePoint +
                                         ", which the file's ISO-8859-1 cannot hold");
    }
    latin1.push_back(static_cast<char>(character));
    at += used == 0 ? 1 : used;  // a NUL decodes with a length of 0
  }
  return latin1;
}

std::string Latin1ToTerminal(std::string_view text) {
  if (!LocaleIsUtf8()) return std::string(text);
  std::string utf8;
  for (char byte : text) {
    char encoded[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t length = std::wcrtomb(
        encoded, static_cast<wchar_t>(static_cast<unsigned char>(byte)), &state);
    utf8.append(encoded, length);
  }
  return utf8;
}

}  // namespace fleetscan::cli
