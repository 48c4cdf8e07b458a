#include "cli/json_record.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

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

namespace {

// Field `k` with its key, at `to`. A template, so that each field's width
// is a constant and its copy a few moves.
template <std::size_t k>
char* WriteJsonField(char* to, const char* fields) {
  constexpr RecordField field = kRecordFields[k];
  to = WriteText(to, kJsonKeys[k]);
  const std::string_view text(fields + field.offset, field.width);
  std::size_t kept;
  if (PlainField<field.width>(text.data(), '"', '\\', kept)) {  // most fields: their bytes as they are
    std::memcpy(to, text.data(), field.width);
    to += kept;
  } else {
    to = WriteJsonText(to, text.substr(0, kept));
  }
  *to++ = '"';
  return to;
}

template <std::size_t... k>
char* WriteJsonFields(char* to, const char* fields, std::index_sequence<k...>) {
  ((to = WriteJsonField<k>(to, fields)), ...);
  return to;
}

}  // namespace

char* WriteJsonRecord(char* to, std::uint32_t number, std::span<const char, layout::kRecordLength> fields) {
  // In the record's order, the number first.
  to = WriteText(to, "{\"record\":");
  to = std::to_chars(to, to + 10, number).ptr;
  to = WriteJsonFields(to, fields.data(), std::make_index_sequence<std::size(kRecordFields)>());
  *to++ = '}';
  return to;
}

std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields) {
  char line[kMostJsonRecordBytes];
  return std::string(line, WriteJsonRecord(line, number, fields));
}

}  // namespace fleetscan::cli
