#include "runtime/core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace fleetscan::rt {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::vector<std::int32_t> Draws(std::uint64_t seed, std::int32_t low, std::int32_t high, int count) {
  SeedRandom(seed);
  std::vector<std::int32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(RandomInRange(low, high));
  return draws;
}

TEST(RandomTest, DrawsStayWithinTheBoundsAndHitBoth) {
  struct Case {
    std::int32_t low;
    std::int32_t high;
  };
  const Case cases[] = {{1, 17}, {1, 5}, {1000, 9999}, {-3, 3}, {-20, -10}, {kMax - 4, kMax}, {kMin, kMin + 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    std::map<std::int32_t, int> seen;
    for (std::int32_t draw : Draws(7, c.low, c.high, 100000)) {
      ASSERT_GE(draw, c.low);
      ASSERT_LE(draw, c.high);
      ++seen[draw];
    }
    EXPECT_EQ(seen.count(c.low), 1u);
    EXPECT_EQ(seen.count(c.high), 1u);
  }
}

TEST(RandomTest, EqualBoundsGiveThatValue) {
  for (std::int32_t value : {kMin, -1, 0, 42, kMax}) {
    EXPECT_EQ(RandomInRange(value, value), value);
  }
}

TEST(RandomTest, SmallRangesAreDrawnEvenly) {
  // 170000 draws of 1..17: each value about 10000 times; a value off by
  // more than 5% would mean a skewed reduction.
  std::map<std::int32_t, int> seen;
  for (std::int32_t draw : Draws(11, 1, 17, 170000)) ++seen[draw];
  ASSERT_EQ(seen.size(), 17u);
  for (const auto& [value, times] : seen) {
    SCOPED_TRACE(value);
    EXPECT_NEAR(times, 10000, 500);
  }
}

TEST(RandomTest, ALargeRangeHasNoModuloBias) {
  // 3 * 2^30 values: reducing a 32-bit draw by remainder would give the
  // lowest third half of all draws instead of a third.
  const std::int32_t low = kMin;
  const std::int32_t high = static_cast<std::int32_t>(std::int64_t{kMin} + 3 * (std::int64_t{1} << 30) - 1);
  const std::int32_t firstThirdEnd = static_cast<std::int32_t>(std::int64_t{kMin} + (std::int64_t{1} << 30));
  int inFirstThird = 0;
  const int kDraws = 60000;
  for (std::int32_t draw : Draws(3, low, high, kDraws)) {
    ASSERT_LE(draw, high);
    if (draw < firstThirdEnd) ++inFirstThird;
  }
  EXPECT_NEAR(static_cast<double>(inFirstThird) / kDraws, 1.0 / 3.0, 0.01);
}

TEST(RandomTest, TheFullRangeSpansNegativeAndPositiveNumbers) {
  int negative = 0;
  const int kDraws = 10000;
  for (std::int32_t draw : Draws(5, kMin, kMax, kDraws)) negative += draw < 0;
  EXPECT_NEAR(static_cast<double>(negative) / kDraws, 0.5, 0.03);
}

TEST(RandomTest, TheSameSeedGivesTheSameDraws) {
  const std::vector<std::int32_t> first = Draws(20240501, 1000, 9999, 50);
  EXPECT_EQ(Draws(20240501, 1000, 9999, 50), first);
  EXPECT_NE(Draws(20240502, 1000, 9999, 50), first);
}

TEST(RandomTest, AFixedSeedGivesTheSameDrawsOnEveryMachine) {
  // Worked out once from the published xoshiro256** and splitmix64 steps:
  // any change to the generator or the range reduction changes the files
  // that the command line makes from a seed.
  EXPECT_EQ(Draws(1, 1, 17, 8), (std::vector<std::int32_t>{12, 9, 10, 7, 12, 3, 2, 7}));
  EXPECT_EQ(Draws(1, kMin, kMax, 3), (std::vector<std::int32_t>{871542637, 87774614, 318281558}));
}

std::vector<std::int32_t> StreamDraws(std::uint64_t seed, std::uint64_t stream, int count) {
  RandomStream random(seed, stream);
  std::vector<std::int32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.InRange(1000, 9999));
  return draws;
}

// Stream 0 is the program's generator after SeedRandom; the other streams
// of a seed are its own, each the same on every run, none the same as
// another, including the streams of the neighbouring seed (the streams
// start at 4 * stream splitmix64 steps from the seed).
TEST(RandomTest, EachStreamOfASeedIsItsOwnAndTheSameEveryTime) {
  EXPECT_EQ(StreamDraws(20240501, 0, 50), Draws(20240501, 1000, 9999, 50));
  std::vector<std::vector<std::int32_t>> seen;
  for (const std::uint64_t seed : {std::uint64_t{7}, std::uint64_t{8}}) {
    for (const std::uint64_t stream : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2},
                                       std::uint64_t{1} << 32, ~std::uint64_t{0}}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", stream " << stream);
      const std::vector<std::int32_t> draws = StreamDraws(seed, stream, 50);
      EXPECT_EQ(StreamDraws(seed, stream, 50), draws);
      for (const auto& other : seen) EXPECT_NE(draws, other);
      seen.push_back(draws);
    }
  }
}

TEST(RandomDeathTest, LowAboveHighStopsTheProgram) {
  EXPECT_DEATH(RandomInRange(2, 1), "RandomInRange: low 2 is above high 1");
  RandomStream stream(1, 5);
  EXPECT_DEATH(stream.InRange(2, 1), "RandomInRange: low 2 is above high 1");
}

}  // namespace

}  // namespace fleetscan::rt
