#include "runtime/core/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fleetscan::rt {
namespace {

using namespace std::string_view_literals;

TEST(TextsTest, ClearStringFillsTheWholeWidthWithBlanks) {
  char text[6] = {'a', 'b', 'c', 'd', 'e', '!'};
  ClearString(text, 5);
  EXPECT_EQ(std::string_view(text, 6), "     !");
}

TEST(TextsTest, AssignStringPadsWithBlanksOrCutsToTheWidth) {
  struct Case {
    std::string_view source;
    std::size_t width;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ABC", 5, "ABC  "},
      {"ABCDE", 5, "ABCDE"},
      {"ABCDEFG", 5, "ABCDE"},
      {"", 4, "    "},
      {"  X ", 6, "  X   "},        // leading blanks stay
      {"\xE4\xF6\xFC", 4, "\xE4\xF6\xFC "},  // ISO-8859-1 bytes kept as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + std::to_string(c.width));
    std::string target(c.width + 1, '#');  // the byte past the width must stay
    AssignString(target.data(), c.width, c.source.data(), c.source.size());
    EXPECT_EQ(target.substr(0, c.width), c.expected);
    EXPECT_EQ(target[c.width], '#');
  }
}

TEST(TextsTest, AssignStringFromAPartOfItself) {
  char text[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  AssignString(text, 8, text + 2, 4);
  EXPECT_EQ(std::string_view(text, 8), "cdef    ");
}

TEST(TextsTest, AssignZStringCutsToCapacityAndAlwaysEndsWithNul) {
  struct Case {
    const char* source;
    std::size_t capacity;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ABC", 10, "ABC"},
      {"ABCDEFGHI", 10, "ABCDEFGHI"},
      {"ABCDEFGHIJ", 10, "ABCDEFGHI"},
      {"ABCDEFGHIJKL", 10, "ABCDEFGHI"},
      {"", 10, ""},
      {"AB", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + std::to_string(c.capacity));
    std::string target(c.capacity + 1, '#');
    AssignZString(target.data(), c.capacity, c.source);
    EXPECT_EQ(ZStringLength(target.data()), c.expected.size());
    EXPECT_EQ(std::string_view(target.data()), c.expected);
    EXPECT_EQ(target[c.capacity], '#');
  }
}

TEST(TextsTest, AssignZStringOfNoCapacityWritesNothing) {
  char target = '#';
  AssignZString(&target, 0, "AB");
  EXPECT_EQ(target, '#');
}

TEST(TextsTest, ZStringLengthCountsUpToTheNul) {
  EXPECT_EQ(ZStringLength(""), 0u);
  EXPECT_EQ(ZStringLength("All"), 3u);
  EXPECT_EQ(ZStringLength("A \0BC"), 2u);
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(TextsTest, CompareStringsIgnoresTrailingBlanks) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {"     ", "", 0},  // a text of blanks equals the empty text
      {"", "   ", 0},
      {"ABC", "ABC   ", 0},
      {"ABC  ", "ABC", 0},
      {" ABC", "ABC", -1},  // leading blanks count
      {"ABC", "ABD", -1},
      {"ABD", "ABC", 1},
      {"AB", "ABC", -1},  // the shorter is taken as padded with blanks
      {"ABC", "AB", 1},
      {"AB\x01", "AB", -1},  // a byte below the blank sorts before the padding
      {"abc", "ABC", 1},     // exact comparison, no case folding
      {"\xE9", "z", 1},      // bytes compare unsigned: e-acute after z
      {"z", "\xE9", -1},
      {"A\0B"sv, "A\0C"sv, -1},  // a fixed-length text may hold any byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.a << "' against '" << c.b << "'");
    EXPECT_EQ(Sign(CompareStrings(c.a.data(), c.a.size(), c.b.data(), c.b.size())), c.sign);
  }
}

}  // namespace

}  // namespace fleetscan::rt
