// The header decode's limits, at each edge of each range.
#include "layout/header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "layout/little_endian.h"

namespace fleetscan::layout {
namespace {

std::vector<unsigned char> Header(std::uint32_t R, std::uint32_t D, std::size_t size = kHeaderSize) {
  // Built at full header size or more, so that both stores stay inside the vector even when `size`
  // is smaller; the cut comes last. The filler is not zero, so a decode that took a neighbouring
  // byte would give a wrong number.
  std::vector<unsigned char> bytes(std::max(size, kHeaderSize), 0xEE);
  StoreLittleEndian(&bytes[kSlotLengthOffset], R, 2);
  StoreLittleEndian(&bytes[kDataOffsetOffset], D, 2);
  bytes.resize(size);
  return bytes;
}

// Each limit is tried at its last good value and one past it. With both fields at 65535, the
// largest a u16 holds, the slot length is reported because it is checked first.
TEST(LayoutHeaderTest, SlotLengthAndDataOffsetInRangeOrTheFault) {
  struct Case {
    const char* name;
    std::uint32_t R, D;
    std::size_t size;
    HeaderFault fault;
  } const cases[] = {
      {"the demo file's own", 69, 35, kHeaderSize, HeaderFault::kNone},
      {"longest slot, farthest data", 32640, 65530, kHeaderSize, HeaderFault::kNone},
      {"more bytes than a header", 300, 0, 4096, HeaderFault::kNone},
      {"slot shorter than a record", 68, 35, kHeaderSize, HeaderFault::kSlotLength},
      {"slot length zero", 0, 35, kHeaderSize, HeaderFault::kSlotLength},
      {"slot one past the longest", 32641, 35, kHeaderSize, HeaderFault::kSlotLength},
      {"data one past the farthest", 69, 65531, kHeaderSize, HeaderFault::kDataOffset},
      {"both out: the slot is named", 65535, 65535, kHeaderSize, HeaderFault::kSlotLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary bytes may go after this statement: the decoded header holds numbers, not a
    // view of them.
    const DecodedHeader decoded = DecodeHeader(Header(c.R, c.D, c.size));
    EXPECT_EQ(decoded.fault, c.fault);
    EXPECT_EQ(decoded.ok(), c.fault == HeaderFault::kNone);
    // As stored, in range or not: a message names the value.
    EXPECT_EQ(decoded.geometry, (Geometry{c.R, c.D}));
  }
}

TEST(LayoutHeaderTest, FewerThanAHeadersBytesIsShort) {
  // 24 bytes still contain both fields, at 19 to 22, and both are in range, so only the length can
  // cause the fault; the geometry stays zero because the decode returns before loading them.
  const std::vector<unsigned char> bytes = Header(69, 35, kHeaderSize - 1);
  const DecodedHeader decoded = DecodeHeader(bytes);
  EXPECT_EQ(decoded.fault, HeaderFault::kShort);
  EXPECT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.geometry, Geometry{});
}

}  // namespace
}  // namespace fleetscan::layout
