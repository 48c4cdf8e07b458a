#include "procedures/scan_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "runtime/core/sizes.h"

namespace fleetscan::procedures {
namespace {

// `value` in the largest of `units` (each `step` times the one before)
// that keeps it at 1 or more: "26 ms", "1.3 s".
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

// " (5.4 GB/s)", or nothing when no time was measured.
std::string Rate(std::uint64_t bytes, std::chrono::nanoseconds time) {
  if (time.count() <= 0) return {};
  const double perSecond = static_cast<double>(bytes) * 1e9 / static_cast<double>(time.count());
  // Held below 2^64 bytes a second, which no disk comes near.
  return " (" + rt::ReadableSize(static_cast<std::uint64_t>(std::min(perSecond, 1.8e19))) + "/s)";
}

}  // namespace

std::string FiguresLine(std::uint64_t bytes, std::chrono::nanoseconds time, bool stopped) {
  static constexpr std::array<std::string_view, 3> kTimes{"\xB5s", "ms", "s"};  // µ in Latin-1
  std::string line = "Scanned " + rt::ReadableSize(bytes) + " in " +
                     Quantity(static_cast<double>(time.count()) / 1000.0, kTimes, 1000.0) + Rate(bytes, time);
  if (stopped) line += ", stopped";
  return line;
}

std::string ProgressLine(std::uint64_t bytes, std::chrono::nanoseconds time) {
  return "Scanning: " + rt::ReadableSize(bytes) + " read" + Rate(bytes, time);
}

}  // namespace fleetscan::procedures
