#include "searchkit/pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "searchkit/tests/every_isa.h"

namespace fleetscan::searchkit {

namespace {

// FindPattern with each instruction set against a plain loop, over ranges
// of every alignment and length, near misses in both modes.
using FindPatternTest = scantest::EveryIsaTest;

TEST_P(FindPatternTest, FindsTheFirstWholeOccurrenceInRange) {
  std::mt19937_64 rng(7);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const unsigned char kBytes[] = {'x', 'X', ' ', '\0', '@', '`', 'y'};
  std::vector<unsigned char> data(300);
  for (int round = 0; round < 20000; ++round) {
    for (auto& b : data) b = kBytes[below(sizeof kBytes)];
    unsigned char text[30];
    const std::size_t length = 1 + below(round % 4 == 0 ? 30 : 4);
    for (std::size_t i = 0; i < length; ++i) text[i] = kBytes[below(sizeof kBytes)];
    const unsigned char fold = below(2) == 0 ? 0x20 : 0;
    searchkit::ByteCounts counts;
    searchkit::CountKeys(data.data(), data.size(), fold, counts);
    const searchkit::Pattern pattern = searchkit::MakePattern(text, length, fold, counts);
    const std::size_t end = below(data.size() + 1);
    const std::size_t from = below(data.size() + 1);
    const std::size_t to = from + below(data.size() + 1 - from);

    std::size_t expected = to;
    for (std::size_t p = from; p < to && p + length <= end; ++p) {
      std::size_t i = 0;
      while (i < length && ((data[p + i] ^ text[i]) & ~fold & 0xFF) == 0) ++i;
      if (i == length) {
        expected = p;
        break;
      }
    }
    ASSERT_EQ(searchkit::FindPattern(pattern, data.data(), from, to, end), expected)
        << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryIsa, FindPatternTest, scantest::kEveryIsa, scantest::IsaName);

}  // namespace

}  // namespace fleetscan::searchkit
