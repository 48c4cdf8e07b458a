// The header words every file of the layout has, whoever wrote it: the slot
// length R (u16 LE at 19) and the data offset D (u16 LE at 21) of its first
// 25 bytes, checked against the layout's limits. A writer's own fields and
// checks (signatures, counts, checksums) are the writer's business.
#ifndef FLEETSCAN_LAYOUT_HEADER_H_
#define FLEETSCAN_LAYOUT_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/geometry.h"
#include "layout/layout.h"
#include "layout/little_endian.h"

namespace fleetscan::layout {

// What keeps a header from describing a file of the layout.
enum class HeaderFault {
  kNone,        // R and D in range
  kShort,       // fewer than kHeaderSize bytes
  kSlotLength,  // R below kMinSlotLength (one record) or above kMaxSlotLength
  kDataOffset,  // D above kMaxDataOffset
};

struct DecodedHeader {
  HeaderFault fault = HeaderFault::kShort;
  // R and D as the header stores them, in range or not (for a message);
  // zero when the header is short.
  Geometry geometry;

  bool ok() const { return fault == HeaderFault::kNone; }
};

// Decodes R and D from the first kHeaderSize bytes of `header` (more may
// be given) and checks them, R first: a file whose geometry decodes ok can
// be read record by record.
constexpr DecodedHeader DecodeHeader(std::span<const unsigned char> header) {
  DecodedHeader decoded;
  if (header.size() < kHeaderSize) return decoded;
  decoded.geometry.slotLength =
      static_cast<std::uint32_t>(LoadLittleEndian(header.data() + kSlotLengthOffset, 2));
  decoded.geometry.dataOffset =
      static_cast<std::uint32_t>(LoadLittleEndian(header.data() + kDataOffsetOffset, 2));
  const std::uint32_t R = decoded.geometry.slotLength;
  if (R < kMinSlotLength || R > kMaxSlotLength) {
    decoded.fault = HeaderFault::kSlotLength;
  } else if (decoded.geometry.dataOffset > kMaxDataOffset) {
    decoded.fault = HeaderFault::kDataOffset;
  } else {
    decoded.fault = HeaderFault::kNone;
  }
  return decoded;
}

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_HEADER_H_
