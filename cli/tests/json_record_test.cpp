// A record's JSON line is the one a JSON library writes for the same
// fields, byte for byte, whatever bytes the fields hold.
#include "cli/json_record.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "cli/record_fields.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

// nlohmann::json's line for `fields`, the ISO-8859-1 decoded first.
std::string LibraryLine(std::uint32_t number, const char (&fields)[layout::kRecordLength]) {
  nlohmann::ordered_json line;
  line["record"] = number;
  for (const RecordField& field : kRecordFields) {
    std::string utf8;
    for (const char c : rt::TrimTrailingBlanks({fields + field.offset, field.width})) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | byte >> 6);
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    line[field.name] = utf8;
  }
  return line.dump();
}

// Every byte value in every field, among blanks and letters; fields of
// blanks only, and full to their last byte.
TEST(JsonRecordTest, EveryByteAsTheLibraryWritesIt) {
  for (unsigned value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    char fields[layout::kRecordLength];
    for (std::size_t i = 0; i < sizeof fields; ++i) fields[i] = static_cast<char>('a' + i % 26);
    for (const RecordField& field : kRecordFields) fields[field.offset + 1] = static_cast<char>(value);
    fields[layout::kNameOffset + layout::kNameWidth - 1] = ' ';  // a trailing blank, dropped
    for (std::size_t i = 0; i < layout::kNumberWidth; ++i) fields[layout::kNumberOffset + i] = ' ';
    fields[layout::kPurchOffset + layout::kPurchWidth - 1] = static_cast<char>(value);  // the last byte
    const std::uint32_t number = value * 16777259u;
    EXPECT_EQ(JsonRecordLine(number, fields), LibraryLine(number, fields));
  }
}

}  // namespace

}  // namespace fleetscan::cli
