/*
 * Tests ParseListFormat, which turns a list's format string into columns with width, alignment and
 * header, or into an empty result if any part is malformed.
 */
#include "windows/list_format.h"

#include <gtest/gtest.h>

namespace fleetscan::windows {
namespace {

// This is the format of the results list; its widths add up to 200 units.
TEST(ListFormat, ReadsWidthAlignmentAndHeaderOfEachColumn) {
  const auto columns = ParseListFormat("[20L~Code~][60L~Name~][60L~Number~][60L~Purch~]");
  ASSERT_TRUE(columns);
  ASSERT_EQ(columns->size(), 4u);
  const std::string_view headers[] = {"Code", "Name", "Number", "Purch"};
  const int widths[] = {20, 60, 60, 60};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*columns)[i].header, headers[i]);
    EXPECT_EQ((*columns)[i].width, widths[i]);
    EXPECT_EQ((*columns)[i].align, ListColumn::Align::kLeft);
  }
}

// A header is optional: "[12C]" and "[5L~~]" both give an empty one.
TEST(ListFormat, TakesOtherAlignmentsBlanksInHeadersAndNoHeader) {
  const auto columns = ParseListFormat("[8R~Rec No~][12C][5L~~]");
  ASSERT_TRUE(columns);
  ASSERT_EQ(columns->size(), 3u);
  EXPECT_EQ((*columns)[0].align, ListColumn::Align::kRight);
  EXPECT_EQ((*columns)[0].header, "Rec No");
  EXPECT_EQ((*columns)[1].align, ListColumn::Align::kCenter);
  EXPECT_EQ((*columns)[1].width, 12);
  EXPECT_EQ((*columns)[1].header, "");
  EXPECT_EQ((*columns)[2].header, "");
}

// One fault refuses the whole string, even after a valid column, as the trailing x in
// "[20L~Code~]x" shows. Zero widths and the empty string are refused too.
TEST(ListFormat, RefusesMalformedFormats) {
  const std::string_view bad[] = {
      "",              "[L~Code~]",      "[0L~Code~]",  "[20X~Code~]", "[20L~Code]",
      "[20L~Code~",    "20L~Code~]",     "[20L~Co~de~]", "[20L~Code~]x", "[-5L]",
      "[20LCode]",
  };
  for (std::string_view format : bad) EXPECT_FALSE(ParseListFormat(format)) << format;
}

}  // namespace

}  // namespace fleetscan::windows
