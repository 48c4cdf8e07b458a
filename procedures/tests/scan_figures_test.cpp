#include "procedures/scan_figures.h"

#include <gtest/gtest.h>

namespace fleetscan::procedures {
namespace {

using std::chrono::nanoseconds;

// Sizes as the command line writes them ("kB", "bytes"); a stopped scan
// says so after its figures.
TEST(ScanFiguresTest, UnitsAdaptToTheFigures) {
  struct Case {
    std::uint64_t bytes;
    std::int64_t nanoseconds;
    bool stopped;
    const char* line;  // Latin-1: \xB5 is the micro sign
  };
  const Case table[] = {
      {138'000'000, 25'716'000, false, "Scanned 138 MB in 26 ms (5.4 GB/s)"},
      {2'070'000'000, 1'250'000'000, false, "Scanned 2.1 GB in 1.3 s (1.7 GB/s)"},
      {69'000, 12'345, false, "Scanned 69.0 kB in 12 \xB5s (5.6 GB/s)"},
      {34'550, 1'000'000'000, false, "Scanned 34.5 kB in 1.0 s (34.5 kB/s)"},
      {345, 800, false, "Scanned 345 bytes in 0.8 \xB5s (431 MB/s)"},
      {999'960, 999'960, false, "Scanned 1.0 MB in 1.0 ms (1.0 GB/s)"},  // rounds up into the next unit
      {5'000'000'000, 9'999'000'000, false, "Scanned 5.0 GB in 10 s (500 MB/s)"},
      {0, 0, false, "Scanned 0 bytes in 0 \xB5s"},  // nothing timed: no throughput
      {71'000'000, 2'200'000, true, "Scanned 71.0 MB in 2.2 ms (32.3 GB/s), stopped"},
      {0, 0, true, "Scanned 0 bytes in 0 \xB5s, stopped"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(FiguresLine(c.bytes, nanoseconds(c.nanoseconds), c.stopped), c.line);
  }
}

// While a scan runs: the bytes read so far and the rate up to now, none
// before any time was measured.
TEST(ScanFiguresTest, ARunningScanSaysHowFarItHasCome) {
  EXPECT_EQ(ProgressLine(871'000'000, nanoseconds(480'000'000)), "Scanning: 871 MB read (1.8 GB/s)");
  EXPECT_EQ(ProgressLine(0, nanoseconds(0)), "Scanning: 0 bytes read");
}

}  // namespace
}  // namespace fleetscan::procedures
