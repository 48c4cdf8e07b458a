// The line that `fleetscan scan --stats` prints: elapsed time and throughput.
#ifndef FLEETSCAN_CLI_SCAN_STATS_H_
#define FLEETSCAN_CLI_SCAN_STATS_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace fleetscan::cli {

// What one scan did: the matches it found, the bytes it read of the file,
// the time taken, the threads it ran on and the instruction set of its
// search kernels.
struct ScanStats {
  std::uint32_t matches = 0;
  std::uint64_t bytes = 0;
  std::chrono::nanoseconds elapsed{0};
  unsigned threads = 1;
  std::string instructionSet;
};

// For example "3 matches, 690000000 bytes in 0.081000 s, 8.52 GB/s,
// 8 threads, avx2". The throughput is left out when no time was measured.
std::string FormatScanStats(const ScanStats& stats);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_SCAN_STATS_H_
