#include "cli/json_record.h"

#include <nlohmann/json.hpp>

#include "cli/record_fields.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

// Every byte of ISO-8859-1 is the code point of its value.
std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size() * 2);
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// A file's name as JSON holds it: as given when it is UTF-8, as names are
// in a UTF-8 locale; otherwise its bytes read as ISO-8859-1, so that every
// byte of it still stands for itself rather than for a stand-in.
std::string JsonFileName(std::string_view name) {
  try {
    std::string utf8(name);
    static_cast<void>(nlohmann::json(utf8).dump());  // refuses bytes that are not UTF-8
    return utf8;
  } catch (const nlohmann::json::type_error&) {
    return Latin1ToUtf8(name);
  }
}

// The object every line begins with: "file" first, when given.
nlohmann::ordered_json LineFor(std::optional<std::string_view> file) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  if (file) line["file"] = JsonFileName(*file);
  return line;
}

}  // namespace

std::string JsonRecordLine(std::optional<std::string_view> file, std::uint32_t number,
                           std::span<const char, layout::kRecordLength> fields) {
  // In the record's order, the number first.
  nlohmann::ordered_json line = LineFor(file);
  line["record"] = number;
  for (const RecordField& field : kRecordFields) {
    line[field.name] = Latin1ToUtf8(rt::TrimTrailingBlanks({fields.data() + field.offset, field.width}));
  }
  return line.dump();
}

std::string JsonCountLine(std::optional<std::string_view> file, std::uint64_t count) {
  nlohmann::ordered_json line = LineFor(file);
  line["count"] = count;
  return line.dump();
}

}  // namespace fleetscan::cli
