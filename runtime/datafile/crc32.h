// CRC-32 (the IEEE polynomial of zip and PNG), for the data file's header
// and key checks.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_CRC32_H_
#define FLEETSCAN_RUNTIME_DATAFILE_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace fleetscan::rt::datafile {

// Continues `crc` (0 to begin) over `size` bytes: Crc32(Crc32(0, a), b) is
// the CRC of a followed by b.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The CRC of a followed by b from the CRCs of both and the size of b:
// Crc32Combine(Crc32(0, a), Crc32(0, b), size of b) is Crc32(Crc32(0, a), b).
// Pieces checksummed on several threads are so joined in their order.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_CRC32_H_
