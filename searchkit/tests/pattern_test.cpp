#include "searchkit/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// MarkPatternWindows with each instruction set against the same plain loop,
// window by window: windows of one byte to more than a block, so that hits
// fall on every side of window and mark-word boundaries.
TEST_P(FindPatternTest, MarksEveryWindowWithAnOccurrence) {
  std::mt19937_64 rng(11);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const unsigned char kBytes[] = {'x', 'X', ' ', 'y'};
  const std::size_t kWindows[] = {1, 2, 5, 69, 100};
  std::vector<unsigned char> data(400);
  for (int round = 0; round < 5000; ++round) {
    for (auto& b : data) b = kBytes[below(sizeof kBytes)];
    unsigned char text[30];
    const std::size_t length = 1 + below(round % 4 == 0 ? 30 : 3);
    for (std::size_t i = 0; i < length; ++i) text[i] = kBytes[below(sizeof kBytes)];
    const unsigned char fold = below(2) == 0 ? 0x20 : 0;
    searchkit::ByteCounts counts;
    searchkit::CountKeys(data.data(), data.size(), fold, counts);
    const searchkit::Pattern pattern = searchkit::MakePattern(text, length, fold, counts);
    const std::size_t R = kWindows[below(std::size(kWindows))];
    const std::size_t to = below(data.size() + 1);
    const std::size_t end = below(data.size() + 1);
    const std::size_t windows = (to + R - 1) / R;
    std::vector<std::uint64_t> marks(windows / 64 + 1, 0);
    searchkit::MarkPatternWindows(pattern, data.data(), to, end, R, marks.data());

    for (std::size_t k = 0; k < marks.size() * 64; ++k) {
      bool expected = false;
      for (std::size_t p = k * R; k < windows && p < std::min(to, (k + 1) * R) && p + length <= end; ++p) {
        std::size_t i = 0;
        while (i < length && ((data[p + i] ^ text[i]) & ~fold & 0xFF) == 0) ++i;
        expected = expected || i == length;
      }
      ASSERT_EQ((marks[k / 64] >> (k % 64)) & 1, expected ? 1u : 0u)
          << "round " << round << ", window " << k << " of " << R << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryIsa, FindPatternTest, scantest::kEveryIsa, scantest::IsaName);

}  // namespace

}  // namespace fleetscan::searchkit
