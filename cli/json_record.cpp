#include "cli/json_record.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "cli/plain_run.h"
#include "cli/record_fields.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

// A field's text as a JSON string's contents, written at `to`: ISO-8859-1
// decoded to UTF-8 (every byte is the code point of its value), with
// JSON's escapes as nlohmann::json's dump writes them (\", \\, \b \t \n
// \f \r, else \u00xx below 0x20). By hand, not through nlohmann::json: a
// document built and dumped for each line costs some thirty times the
// listing of the numbers alone, and a listing of millions of records would
// wait on it. Returns the end of what it wrote, at most 6 bytes a byte.
char* WriteJsonText(char* to, std::string_view latin1) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < latin1.size();) {
    const std::size_t run = PlainRun(latin1.substr(i), '"', '\\');
    std::memcpy(to, latin1.data() + i, run);
    to += run;
    i += run;
    if (i == latin1.size()) break;
    const auto byte = static_cast<unsigned char>(latin1[i++]);
    if (byte >= 0x80) {
      *to++ = static_cast<char>(0xC0 | byte >> 6);
      *to++ = static_cast<char>(0x80 | (byte & 0x3F));
      continue;
    }
    if (byte == 0x7F) {
      *to++ = static_cast<char>(byte);
      continue;
    }
    *to++ = '\\';
    switch (byte) {
      case '"': *to++ = '"'; break;
      case '\\': *to++ = '\\'; break;
      case '\b': *to++ = 'b'; break;
      case '\t': *to++ = 't'; break;
      case '\n': *to++ = 'n'; break;
      case '\f': *to++ = 'f'; break;
      case '\r': *to++ = 'r'; break;
      default:
        std::memcpy(to, "u00", 3);
        to[3] = kHex[byte >> 4];
        to[4] = kHex[byte & 0xF];
        to += 5;
    }
  }
  return to;
}

// Each field's key with the text around it.
constexpr std::string_view kJsonKeys[] = {",\"CODE\":\"", ",\"NAME\":\"", ",\"NUMBER\":\"", ",\"PURCH\":\""};
static_assert(std::size(kJsonKeys) == std::size(kRecordFields));

char* WriteText(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

}  // namespace

std::string JsonFileName(std::string_view name) {
  try {
    // Once a file: the library checks that the name is UTF-8, and escapes it.
    return nlohmann::json(std::string(name)).dump();
  } catch (const nlohmann::json::type_error&) {
    std::string quoted(2 + 6 * name.size(), '"');
    char* end = WriteJsonText(quoted.data() + 1, name);
    *end++ = '"';
    quoted.resize(static_cast<std::size_t>(end - quoted.data()));
    return quoted;
  }
}

void AppendJsonRecord(std::string& out, std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                      std::string_view file) {
  if (!file.empty()) out.append("{\"file\":").append(file).push_back(',');
  // The longest line: every byte escaped, the keys and the largest number.
  char line[16 + 6 * layout::kRecordLength + 64];
  char* to = WriteText(line, file.empty() ? "{\"record\":" : "\"record\":");
  to = std::to_chars(to, to + 10, number).ptr;
  // In the record's order, the number first.
  for (std::size_t k = 0; k < std::size(kRecordFields); ++k) {
    const RecordField& field = kRecordFields[k];
    to = WriteText(to, kJsonKeys[k]);
    const std::string_view text(fields.data() + field.offset, field.width);
    const std::string_view trimmed = text.substr(0, WithoutTrailingBlanks(text));
    // Most fields hold nothing to escape: their bytes go out as they are.
    to = AllPlain(text, '"', '\\') ? WriteText(to, trimmed) : WriteJsonText(to, trimmed);
    *to++ = '"';
  }
  *to++ = '}';
  out.append(line, to);
}

std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                           std::string_view file) {
  std::string line;
  AppendJsonRecord(line, number, fields, file);
  return line;
}

std::string JsonCountLine(std::uint64_t count, std::string_view file) {
  std::string line = "{";
  if (!file.empty()) line.append("\"file\":").append(file).push_back(',');
  return line.append("\"count\":").append(std::to_string(count)).append("}");
}

}  // namespace fleetscan::cli
