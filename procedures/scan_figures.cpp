#include "procedures/scan_figures.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace fleetscan::procedures {
namespace {

// `value` in the largest of `units` (each `step` times the one before)
// that keeps it at 1 or more: "5.4 GB", "26 ms", "138 MB".
template <std::size_t N>
std::string Quantity(double value, const std::array<std::string_view, N>& units, double step) {
  std::size_t unit = 0;
  while (unit + 1 < N && value >= step) {
    value /= step;
    ++unit;
  }
  // One decimal below 10; a value that rounds up to the next unit moves on.
  double shown = value < 9.95 ? std::round(value * 10) / 10 : std::round(value);
  if (shown >= step && unit + 1 < N) {
    shown = 1.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, shown < 10 && (unit > 0 || shown != std::floor(shown)) ? "%.1f %s" : "%.0f %s", shown,
                std::string(units[unit]).c_str());
  return text;
}

}  // namespace

std::string FiguresLine(std::uint64_t bytes, std::chrono::nanoseconds time) {
  static constexpr std::array<std::string_view, 4> kSizes{"B", "KB", "MB", "GB"};
  static constexpr std::array<std::string_view, 3> kTimes{"\xB5s", "ms", "s"};  // µ in Latin-1
  static constexpr std::array<std::string_view, 4> kSpeeds{"B/s", "KB/s", "MB/s", "GB/s"};
  std::string line = "Scanned " + Quantity(static_cast<double>(bytes), kSizes, 1000.0) + " in " +
                     Quantity(static_cast<double>(time.count()) / 1000.0, kTimes, 1000.0);
  if (time.count() > 0) {
    const double perSecond = static_cast<double>(bytes) * 1e9 / static_cast<double>(time.count());
    line += " (" + Quantity(perSecond, kSpeeds, 1000.0) + ")";
  }
  return line;
}

}  // namespace fleetscan::procedures
