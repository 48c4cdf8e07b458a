// A matching record as one line of JSON Lines, for scripts: its number and
// its four fields by the layout's names.
#ifndef FLEETSCAN_CLI_JSON_RECORD_H_
#define FLEETSCAN_CLI_JSON_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "layout/layout.h"

namespace fleetscan::cli {

// {"record":7,"CODE":"ALPH","NAME":"ALPHA","NUMBER":"...","PURCH":"..."}:
// record `number` with its field data `fields`, each field without its
// trailing blanks, decoded from ISO-8859-1 to UTF-8 whatever the locale,
// and escaped as JSON escapes (control characters as \u00XX). No line break.
std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields);

// The same line written at `to`, which has room for kMostJsonRecordBytes;
// returns the end of what it wrote.
inline constexpr std::size_t kMostJsonRecordBytes = 16 + 6 * layout::kRecordLength + 64;
char* WriteJsonRecord(char* to, std::uint32_t number, std::span<const char, layout::kRecordLength> fields);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_JSON_RECORD_H_
