#include "procedures/build_figures.h"

#include <gtest/gtest.h>

namespace fleetscan::procedures {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// While the build runs: the count of the count wanted, grouped by
// thousands; the rate to three figures; the time left, whole seconds
// rounded up, minutes from ten on. Nothing to measure yet: the count alone.
TEST(BuildFiguresTest, WhileBuildingSaysTheCountTheRateAndTheTimeLeft) {
  const struct {
    std::int32_t written, wanted;
    std::chrono::nanoseconds elapsed;
    const char* line;
  } table[] = {
      {0, 8193, seconds(0), "0 of 8,193 records"},
      {0, 1'000'000, seconds(1), "0 of 1,000,000 records"},
      {4096, 8193, seconds(0), "4,096 of 8,193 records"},
      {4096, 8193, seconds(2), "4,096 of 8,193 records\n2,050 a second, 3 s left"},
      {312'345, 1'000'000, milliseconds(61), "312,345 of 1,000,000 records\n5,120,000 a second, less than a second left"},
      {1'000'000, 10'000'000, seconds(30), "1,000,000 of 10,000,000 records\n33,300 a second, 4 min 30 s left"},
      {10, 400'000, seconds(1), "10 of 400,000 records\n10 a second, 11 h 7 min left"},
      {100, 100'000, seconds(1), "100 of 100,000 records\n100 a second, 17 min left"},
      {1000, 2'000'000'000, seconds(1), "1,000 of 2,000,000,000 records\n1,000 a second, 555 h 34 min left"},
      {999, 1000, milliseconds(999), "999 of 1,000 records\n1,000 a second, less than a second left"},
  };
  for (const auto& c : table) {
    EXPECT_EQ(BuildingFigures(c.written, c.wanted, c.elapsed), c.line);
  }
}

// Once all are written: the count, the time it took and the rate.
TEST(BuildFiguresTest, OnceBuiltSaysTheCountTheTimeAndTheRate) {
  const struct {
    std::int32_t written;
    std::chrono::nanoseconds elapsed;
    const char* line;
  } table[] = {
      {8193, milliseconds(1500), "8,193 records in 1.5 s\n5,460 a second"},
      {1'000'000, milliseconds(43), "1,000,000 records in 43 ms\n23,300,000 a second"},
      {10'000'000, seconds(42), "10,000,000 records in 42 s\n238,000 a second"},
      {100'000'000, seconds(200), "100,000,000 records in 3 min 20 s\n500,000 a second"},
      {100, seconds(0), "100 records in 0 ms"},
  };
  for (const auto& c : table) EXPECT_EQ(BuiltFigures(c.written, c.elapsed), c.line);
}

}  // namespace
}  // namespace fleetscan::procedures
