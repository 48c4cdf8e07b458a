// The demo data file's layout, as far as the scan and the record numbering
// rely on it. Whatever writes the file keeps these rules; the rest of the
// format is the writer's own.
#ifndef FLEETSCAN_LAYOUT_LAYOUT_H_
#define FLEETSCAN_LAYOUT_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace fleetscan::layout {

// The demo record DEM: four blank-padded text fields, no terminators.
inline constexpr std::size_t kCodeOffset = 0, kCodeWidth = 4;
inline constexpr std::size_t kNameOffset = 4, kNameWidth = 15;
inline constexpr std::size_t kNumberOffset = 19, kNumberWidth = 20;
inline constexpr std::size_t kPurchOffset = 39, kPurchWidth = 30;
inline constexpr std::size_t kRecordLength = 69;

// Header fields read by the scan: slot length R (u16 LE at 19) and data
// offset D (u16 LE at 21). Record k's field data begins at D + 5 + (k-1) * R.
inline constexpr std::size_t kHeaderSize = 25;
inline constexpr std::size_t kSlotLengthOffset = 19;
inline constexpr std::size_t kDataOffsetOffset = 21;
inline constexpr std::size_t kDataGap = 5;

inline constexpr std::uint32_t kMinSlotLength = kRecordLength;
inline constexpr std::uint32_t kMaxSlotLength = 32640;
inline constexpr std::uint32_t kMaxDataOffset = 65530;

// File offset of record `number`'s field data (1-based), in 64 bits.
constexpr std::uint64_t RecordOffset(std::uint32_t dataOffset,
                                     std::uint32_t slotLength,
                                     std::uint32_t number) {
  return std::uint64_t{dataOffset} + kDataGap +
         std::uint64_t{number - 1} * slotLength;
}

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_LAYOUT_H_
