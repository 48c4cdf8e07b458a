#include "procedures/scan_figures.h"

#include <gtest/gtest.h>

namespace fleetscan::procedures {
namespace {

using std::chrono::nanoseconds;

TEST(ScanFiguresTest, UnitsAdaptToTheFigures) {
  struct Case {
    std::uint64_t bytes;
    std::int64_t nanoseconds;
    const char* line;  // Latin-1: \xB5 is the micro sign
  };
  const Case table[] = {
      {138'000'000, 25'716'000, "Scanned 138 MB in 26 ms (5.4 GB/s)"},
      {2'070'000'000, 1'250'000'000, "Scanned 2.1 GB in 1.3 s (1.7 GB/s)"},
      {69'000, 12'345, "Scanned 69 KB in 12 \xB5s (5.6 GB/s)"},
      {345, 800, "Scanned 345 B in 0.8 \xB5s (431 MB/s)"},
      {999'960, 999'960, "Scanned 1.0 MB in 1.0 ms (1.0 GB/s)"},  // rounds up into the next unit
      {5'000'000'000, 9'999'000'000, "Scanned 5.0 GB in 10 s (500 MB/s)"},
      {0, 0, "Scanned 0 B in 0 \xB5s"},  // nothing timed: no throughput
  };
  for (const Case& c : table) EXPECT_EQ(FiguresLine(c.bytes, nanoseconds(c.nanoseconds)), c.line);
}

}  // namespace
}  // namespace fleetscan::procedures
