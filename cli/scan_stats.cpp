/*
 * Formats the figures of a finished scan as one line: a fixed head with matches, bytes and
 * seconds, then the rate if there is one, the threads and the instruction set.
 */
#include "cli/scan_stats.h"

#include <cstdio>

namespace fleetscan::cli {

namespace {

std::string Throughput(double bytesPerSecond) {
  static constexpr const char* kUnits[] = {"B/s", "kB/s", "MB/s", "GB/s"};
  std::size_t unit = 0;
  // Stops at the last unit however large the rate: 1500000 is divided twice and gives 1.50 MB/s.
  while (unit + 1 < std::size(kUnits) && bytesPerSecond >= 1000.0) {
    bytesPerSecond /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %s", bytesPerSecond, kUnits[unit]);
  return text;
}

}  // namespace

std::string FormatScanStats(const ScanStats& stats) {
  double seconds = std::chrono::duration<double>(stats.elapsed).count();
  char text[96];
  std::snprintf(text, sizeof text, "%u %s, %llu bytes in %.6f s",
                static_cast<unsigned>(stats.matches),
                stats.matches == 1 ? "match" : "matches",
                static_cast<unsigned long long>(stats.bytes), seconds);
  std::string line = text;
  // The test also keeps the division from a zero divisor.
  if (stats.elapsed.count() > 0) line += ", " + Throughput(stats.bytes / seconds);
  line += ", " + std::to_string(stats.threads) + (stats.threads == 1 ? " thread, " : " threads, ") +
          stats.instructionSet;
  return line;
}

}  // namespace fleetscan::cli
