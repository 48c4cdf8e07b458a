// Little-endian integers as the data file stores them, read and written in
// one place for the scan, the driver and the tools that make test files.
#ifndef FLEETSCAN_LAYOUT_LITTLE_ENDIAN_H_
#define FLEETSCAN_LAYOUT_LITTLE_ENDIAN_H_

#include <cstddef>
#include <cstdint>

namespace fleetscan::layout {

// The `bytes`-byte (1 to 8) little-endian integer at `at`.
constexpr std::uint64_t LoadLittleEndian(const unsigned char* at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes; i > 0; --i) value = value << 8 | at[i - 1];
  return value;
}

// Writes the low `bytes` bytes (1 to 8) of `value` at `at`, low byte first.
constexpr void StoreLittleEndian(unsigned char* at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_LITTLE_ENDIAN_H_
