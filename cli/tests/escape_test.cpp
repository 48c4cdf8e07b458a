#include "cli/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace fleetscan::cli {

namespace {

TEST(EscapeTest, FieldsKeepTextAndWriteOutControls) {
  const struct {
    std::string field;
    std::string shown;
  } cases[] = {
      {"Caf\xE9 cr\xE8me", "Caf\xE9 cr\xE8me"},  // ISO-8859-1 letters stay
      {"a\tb", "a\\tb"},
      {"line\nforged", "line\\nforged"},
      {"x\ry", "x\\ry"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1B[2J", "\\x1B[2J"},  // a terminal's escape sequence is shown, not run
      {"del\x7F", "del\\x7F"},
      {"c1\x9B" "2J", "c1\\x9B2J"},  // the one-byte CSI of ISO-8859-1
      {"back\\slash", "back\\\\slash"},
      {"\xA0\xFF", "\xA0\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeField(c.field), c.shown) << c.shown;
}

// In one pass, what trimming, escaping and converting for the terminal one
// after the other give: every byte value, in a UTF-8 terminal and another.
TEST(EscapeTest, ShownFieldsInOnePassAsInSteps) {
  for (const bool utf8 : {true, false}) {
    for (unsigned value = 0; value < 256; ++value) {
      const std::string field = std::string("ab") + static_cast<char>(value) + "\\c" +
                                static_cast<char>(value) + "   ";
      std::string escaped = EscapeField(field.substr(0, field.size() - 3));
      if (value == ' ') escaped = EscapeField(field.substr(0, 5));  // its own blank trails too
      std::string expected;
      for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        if (utf8 && byte >= 0x80) {
          expected += static_cast<char>(0xC0 | byte >> 6);
          expected += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
          expected += c;
        }
      }
      std::string shown = "x";
      AppendShownField(shown, field, utf8);
      EXPECT_EQ(shown, "x" + expected) << "byte " << value << (utf8 ? ", UTF-8" : "");
    }
  }
}

TEST(EscapeTest, MessagesStayOneLine) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"cannot open a\nb.dat: No such file", "cannot open a\\nb.dat: No such file"},
      {"x\x1B]0;title\x07", "x\\x1B]0;title\\x07"},
      {"caf\xC3\xA9 \\ ok", "caf\xC3\xA9 \\ ok"},  // UTF-8 and backslashes kept
      {"c1 \xC2\x9B" "2J", "c1 \\x9B2J"},          // U+009B, CSI, in UTF-8
      {"\xC2\xA0", "\xC2\xA0"},
      {"trail\xC2", "trail\xC2"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeMessage(c.message), c.shown) << c.shown;
}

}  // namespace

}  // namespace fleetscan::cli
