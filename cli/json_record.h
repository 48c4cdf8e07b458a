// The command line's JSON Lines, for scripts: every command that takes
// --json writes objects of one shape, a matching or shown record by its
// number and its four fields by the layout's names, a count by "count";
// "file" first where a line names the file it comes from.
#ifndef FLEETSCAN_CLI_JSON_RECORD_H_
#define FLEETSCAN_CLI_JSON_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "layout/layout.h"

namespace fleetscan::cli {

// The name of a file as a JSON string, its quotes included, for the "file"
// of the lines below: the name as given where it is UTF-8, else its bytes
// read as ISO-8859-1.
std::string JsonFileName(std::string_view name);

// {"file":...,"record":7,"CODE":"ALPH","NAME":"ALPHA","NUMBER":"...","PURCH":"..."}:
// record `number` with its field data `fields`, each field without its
// trailing blanks, decoded from ISO-8859-1 to UTF-8 whatever the locale,
// and escaped as JSON escapes (control characters as \u00XX). "file" only
// where `file`, a JsonFileName, is not empty. No line break.
std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                           std::string_view file = {});

// The same line written at `to`, which has room for kMostJsonRecordBytes
// and the size of `file`; returns the end of what it wrote.
inline constexpr std::size_t kMostJsonRecordBytes = 16 + 6 * layout::kRecordLength + 64;
char* WriteJsonRecord(char* to, std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                      std::string_view file = {});

// {"file":...,"count":5}: how many (records or matches), "file" as above.
// No line break.
std::string JsonCountLine(std::uint64_t count, std::string_view file = {});

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_JSON_RECORD_H_
