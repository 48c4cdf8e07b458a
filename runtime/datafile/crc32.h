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

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_CRC32_H_
