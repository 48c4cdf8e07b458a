// Byte counts as a reader takes them in: "34.5 kB", "154 MB".
#ifndef FLEETSCAN_RUNTIME_CORE_SIZES_H_
#define FLEETSCAN_RUNTIME_CORE_SIZES_H_

#include <cstdint>
#include <string>

namespace fleetscan::rt {

// Decimal units (1 kB = 1000 bytes, as disks are sold and `df -H` counts):
// "999 bytes", "1 byte", then three significant figures at most, one decimal
// below 100 of a unit: "1.4 kB", "34.5 kB", "154 MB", "2.1 GB".
std::string ReadableSize(std::uint64_t bytes);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_SIZES_H_
