/*
 * Feeds FormatScanStats a table of scan figures and compares each result with the exact line
 * expected, down to the digits.
 */
#include "cli/scan_stats.h"

#include <gtest/gtest.h>

namespace fleetscan::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(FormatScanStats, ElapsedTimeAndThroughput) {
  // Units are decimal and throughput is bytes over seconds: 1,000,000,000 bytes in 0.5 s give 2.00
  // GB/s. 999 bytes in a second stay in B/s, and 12000.00 GB/s shows that no larger unit is used.
  struct {
    ScanStats stats;
    const char* line;
  } cases[] = {
      {{3, 1'000'000'000, milliseconds(500), 8, "avx2"},
       "3 matches, 1000000000 bytes in 0.500000 s, 2.00 GB/s, 8 threads, avx2"},
      {{1, 1500, milliseconds(1), 1, "sse2"},
       "1 match, 1500 bytes in 0.001000 s, 1.50 MB/s, 1 thread, sse2"},
      {{0, 999, milliseconds(1000), 2, "portable"},
       "0 matches, 999 bytes in 1.000000 s, 999.00 B/s, 2 threads, portable"},
      {{2, 12'000'000'000'000, milliseconds(1000), 15, "avx2"},
       "2 matches, 12000000000000 bytes in 1.000000 s, 12000.00 GB/s, 15 threads, avx2"},
      // A clock that did not move: no throughput, no division by zero.
      {{4, 690, nanoseconds(0), 1, "avx2"}, "4 matches, 690 bytes in 0.000000 s, 1 thread, avx2"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatScanStats(c.stats), c.line);
}

}  // namespace

}  // namespace fleetscan::cli
