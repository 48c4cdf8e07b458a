#include "cli/json_record.h"

#include <nlohmann/json.hpp>

#include <string_view>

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

}  // namespace

std::string JsonRecordLine(std::uint32_t number, std::span<const char, layout::kRecordLength> fields) {
  // In the record's order, the number first.
  nlohmann::ordered_json line;
  line["record"] = number;
  for (const RecordField& field : kRecordFields) {
    line[field.name] = Latin1ToUtf8(rt::TrimTrailingBlanks({fields.data() + field.offset, field.width}));
  }
  return line.dump();
}

}  // namespace fleetscan::cli
