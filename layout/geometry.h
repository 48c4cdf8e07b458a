// Where a file of the layout keeps its records: the slot length R and the
// data offset D its header gives, and the arithmetic of record windows.
#ifndef FLEETSCAN_LAYOUT_GEOMETRY_H_
#define FLEETSCAN_LAYOUT_GEOMETRY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "layout/layout.h"

namespace fleetscan::layout {

struct Geometry {
  std::uint32_t slotLength = 0;  // R: bytes from one record's start to the next
  std::uint32_t dataOffset = 0;  // D: record 1's field data begins at D + 5

  // File offset of record `number`'s field data (1-based), in 64 bits.
  constexpr std::uint64_t RecordOffset(std::uint32_t number) const {
    return layout::RecordOffset(dataOffset, slotLength, number);
  }

  // The whole record windows (R bytes each, the first at record 1) that a
  // file of `fileSize` bytes holds; a last window cut short is not counted.
  constexpr std::uint64_t WholeWindowsIn(std::uint64_t fileSize) const {
    const std::uint64_t first = RecordOffset(1);
    return fileSize > first ? (fileSize - first) / slotLength : 0;
  }

  // The records whose field data begins within `fileSize` bytes, a last
  // one cut short included: those a reader by number may ask for.
  constexpr std::uint64_t RecordsIn(std::uint64_t fileSize) const {
    const std::uint64_t first = RecordOffset(1);
    return fileSize > first ? (fileSize - first + slotLength - 1) / slotLength : 0;
  }

  // The bytes of as many whole windows as fit in `bytes`, and of one window
  // when not even one fits: the size of a read that ends on a window's end.
  constexpr std::size_t WholeWindowBytes(std::size_t bytes) const {
    return std::max<std::size_t>(1, bytes / slotLength) * slotLength;
  }

  bool operator==(const Geometry&) const = default;
};

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_GEOMETRY_H_
