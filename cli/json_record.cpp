#include "cli/json_record.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "cli/plain_run.h"
#include "cli/record_fields.h"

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
  return WriteWithEscapes(to, latin1, '"', '\\', [](char* out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (byte >= 0x80) return WriteLatin1AsUtf8(out, byte);
    if (byte == 0x7F) {
      *out++ = static_cast<char>(byte);
      return out;
    }
    *out++ = '\\';
    switch (byte) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '\b': *out++ = 'b'; break;
      case '\t': *out++ = 't'; break;
      case '\n': *out++ = 'n'; break;
      case '\f': *out++ = 'f'; break;
      case '\r': *out++ = 'r'; break;
      default:
        std::memcpy(out, "u00", 3);
        out[3] = kHex[byte >> 4];
        out[4] = kHex[byte & 0xF];
        out += 5;
    }
    return out;
  });
}

// Each field's key with the text around it.
constexpr std::string_view kJsonKeys[] = {",\"CODE\":\"", ",\"NAME\":\"", ",\"NUMBER\":\"", ",\"PURCH\":\""};
static_assert(std::size(kJsonKeys) == std::size(kRecordFields));

char* WriteText(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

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

char* WriteJsonRecord(char* to, std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                      std::string_view file) {
  if (!file.empty()) {
    to = WriteText(to, "{\"file\":");
    to = WriteText(to, file);
    to = WriteText(to, ",\"record\":");
  } else {
    to = WriteText(to, "{\"record\":");
  }
  // In the record's order, the number first.
  to = std::to_chars(to, to + 10, number).ptr;
  to = WriteJsonFields(to, fields.data(), std::make_index_sequence<std::size(kRecordFields)>());
  *to++ = '}';
  return to;
}

std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields,
                           std::string_view file) {
  std::string line(kMostJsonRecordBytes + file.size(), '\0');
  line.resize(static_cast<std::size_t>(WriteJsonRecord(line.data(), number, fields, file) - line.data()));
  return line;
}

std::string JsonCountLine(std::uint64_t count, std::string_view file) {
  std::string line = "{";
  if (!file.empty()) line.append("\"file\":").append(file).push_back(',');
  return line.append("\"count\":").append(std::to_string(count)).append("}");
}

}  // namespace fleetscan::cli
