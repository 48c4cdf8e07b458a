/*
 * Checks a table of byte counts against the texts ReadableSize gives for them; a failure prints
 * the count concerned.
 */
#include "runtime/core/sizes.h"

#include <gtest/gtest.h>

namespace fleetscan::rt {

namespace {

TEST(ReadableSizeTest, ThreeFiguresAtMostInDecimalUnits) {
  // 99'949 stays at 99.9 kB, while 99'950 would round to 100.0 and so loses its decimal; 999'500
  // moves on to 1.0 MB.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},           {1, "1 byte"},           {999, "999 bytes"},
      {1000, "1.0 kB"},         {34'550, "34.5 kB"},     {34'560, "34.6 kB"},
      {99'949, "99.9 kB"},      {99'950, "100 kB"},      {999'499, "999 kB"},
      {999'500, "1.0 MB"},      {154'000'000, "154 MB"}, {20'400'000, "20.4 MB"},
      {2'147'483'647ull * 74, "159 GB"}, {~std::uint64_t{0}, "18.4 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableSize(c.bytes), c.text) << c.bytes;
}

}  // namespace

}  // namespace fleetscan::rt
