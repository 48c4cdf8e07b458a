#include "searchkit/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "searchkit/tests/every_isa.h"

namespace fleetscan::searchkit {

namespace {

// A random run of bytes and a random search string drawn from a few bytes
// that fold into one another, prepared as the scan prepares it; and the
// plain loop the kernels must agree with.
class RandomCase {
 public:
  RandomCase(std::uint64_t seed, std::vector<unsigned char> alphabet, std::size_t size)
      : rng_(seed), alphabet_(std::move(alphabet)), data_(size) {}

  // The next case: strings of up to 30 bytes in a quarter of the rounds,
  // else of up to `shortLength`, where matches are many.
  void Draw(int round, std::size_t shortLength) {
    for (auto& b : data_) b = alphabet_[Below(alphabet_.size())];
    length_ = 1 + Below(round % 4 == 0 ? 30 : shortLength);
    for (std::size_t i = 0; i < length_; ++i) text_[i] = alphabet_[Below(alphabet_.size())];
    fold_ = Below(2) == 0 ? 0x20 : 0;
    searchkit::ByteCounts counts;
    searchkit::CountKeys(data_.data(), data_.size(), fold_, counts);
    pattern_ = searchkit::MakePattern(text_, length_, fold_, counts);
  }

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  const unsigned char* data() const { return data_.data(); }
  std::size_t size() const { return data_.size(); }
  std::size_t length() const { return length_; }
  const searchkit::Pattern& pattern() const { return pattern_; }

  // Whether the string occurs at p, wholly inside data[0, end).
  bool OccursAt(std::size_t p, std::size_t end) const {
    if (p + length_ > end) return false;
    std::size_t i = 0;
    while (i < length_ && ((data_[p + i] ^ text_[i]) & ~fold_ & 0xFF) == 0) ++i;
    return i == length_;
  }

 private:
  std::mt19937_64 rng_;
  std::vector<unsigned char> alphabet_;
  std::vector<unsigned char> data_;
  unsigned char text_[30];
  std::size_t length_ = 0;
  unsigned char fold_ = 0;
  searchkit::Pattern pattern_{};
};

// FindPattern with each instruction set against a plain loop, over ranges
// of every alignment and length, near misses in both modes.
using FindPatternTest = scantest::EveryIsaTest;

TEST_P(FindPatternTest, FindsTheFirstWholeOccurrenceInRange) {
  RandomCase c(7, {'x', 'X', ' ', '\0', '@', '`', 'y'}, 300);
  for (int round = 0; round < 20000; ++round) {
    c.Draw(round, 4);
    const std::size_t end = c.Below(c.size() + 1);
    const std::size_t from = c.Below(c.size() + 1);
    const std::size_t to = from + c.Below(c.size() + 1 - from);

    std::size_t expected = to;
    for (std::size_t p = from; p < to && expected == to; ++p) {
      if (c.OccursAt(p, end)) expected = p;
    }
    ASSERT_EQ(searchkit::FindPattern(c.pattern(), c.data(), from, to, end), expected)
        << "round " << round;
  }
}

// MarkPatternWindows with each instruction set against the same plain loop,
// window by window: windows of one byte to more than a block, so that hits
// fall on every side of window and mark-word boundaries.
TEST_P(FindPatternTest, MarksEveryWindowWithAnOccurrence) {
  RandomCase c(11, {'x', 'X', ' ', 'y'}, 400);
  const std::size_t kWindows[] = {1, 2, 5, 69, 100};
  for (int round = 0; round < 5000; ++round) {
    c.Draw(round, 3);
    const std::size_t R = kWindows[c.Below(std::size(kWindows))];
    const std::size_t to = c.Below(c.size() + 1);
    const std::size_t end = c.Below(c.size() + 1);
    const std::size_t windows = (to + R - 1) / R;
    std::vector<std::uint64_t> marks(windows / 64 + 1, 0);
    searchkit::MarkPatternWindows(c.pattern(), c.data(), to, end, R, marks.data());

    for (std::size_t k = 0; k < marks.size() * 64; ++k) {
      bool expected = false;
      for (std::size_t p = k * R; k < windows && p < std::min(to, (k + 1) * R); ++p) {
        expected = expected || c.OccursAt(p, end);
      }
      ASSERT_EQ((marks[k / 64] >> (k % 64)) & 1, expected ? 1u : 0u)
          << "round " << round << ", window " << k << " of " << R << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryIsa, FindPatternTest, scantest::kEveryIsa, scantest::IsaName);

}  // namespace

}  // namespace fleetscan::searchkit
