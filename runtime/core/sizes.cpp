/*
 * Divides a byte count by 1000 until it suits a unit, then chooses the decimals by how the value
 * would round.
 */
#include "runtime/core/sizes.h"

#include <cstdio>
#include <iterator>

namespace fleetscan::rt {

std::string ReadableSize(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // 999.6 kB would print as "1000 kB": such a value moves up a unit.
  while (unit + 1 < std::size(kUnits) && value >= 999.5) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  // From 99.95 on, one decimal would round to "100.0"; 99,960 bytes therefore print as "100 kB".
  if (value < 99.95) {
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  }
  return text;
}

}  // namespace fleetscan::rt
