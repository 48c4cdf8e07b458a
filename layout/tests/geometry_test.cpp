// The record arithmetic: offsets in 64 bits, windows in a file and a read.
#include "layout/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fleetscan::layout {
namespace {

TEST(LayoutGeometryTest, RecordOffsetsPastFourGibibytes) {
  const Geometry geometry{32640, 65530};
  EXPECT_EQ(geometry.RecordOffset(1), 65535u);
  EXPECT_EQ(geometry.RecordOffset(2), 65535u + 32640u);
  // 65535 + 199999 * 32640 is 6,528,032,895, past 2^32, so a product taken in 32 bits would wrap
  // and fail here.
  EXPECT_EQ(geometry.RecordOffset(200000), 65535u + std::uint64_t{199999} * 32640);
}

TEST(LayoutGeometryTest, WholeWindowsOfAFile) {
  const Geometry geometry{69, 35};  // record 1 at 40
  // Sizes up to record 1's offset must give 0 rather than wrap in the unsigned subtraction. The
  // last is 257 bytes: (257 - 40) / 69 is 3, with 10 bytes left over.
  struct Case {
    std::uint64_t size, windows;
  } const cases[] = {{0, 0}, {40, 0}, {40 + 68, 0}, {40 + 69, 1}, {40 + 3 * 69 + 10, 3}};
  for (const Case& c : cases) EXPECT_EQ(geometry.WholeWindowsIn(c.size), c.windows) << c.size;
}

TEST(LayoutGeometryTest, WholeWindowBytesOfARead) {
  const Geometry geometry{100, 0};
  // 0 and 99 still give one window, so a read is never sized zero; 524288 / 100 is 5242 windows.
  struct Case {
    std::size_t bytes, whole;
  } const cases[] = {{0, 100}, {99, 100}, {100, 100}, {250, 200}, {512 * 1024, 524200}};
  for (const Case& c : cases) EXPECT_EQ(geometry.WholeWindowBytes(c.bytes), c.whole) << c.bytes;
}

}  // namespace
}  // namespace fleetscan::layout
