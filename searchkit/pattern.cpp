#include "searchkit/pattern.h"

#include <algorithm>

#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

// A candidate costs a mispredicted branch and a comparison, some 30 cycles;
// another probe costs about one cycle per 64 starts. Below one candidate in
// this many starts a further probe no longer pays.
constexpr double kRareEnough = 1.0 / 1024;

double Share(const ByteCounts& counts, unsigned char key) {
  double total = 1;
  for (std::uint32_t count : counts) total += count;
  return (counts[key] + 1) / total;  // +1: a byte the sample lacks is not impossible
}

}  // namespace

void CountKeys(const unsigned char* data, std::size_t n, unsigned char fold,
               ByteCounts& counts) {
  // Four tables, a byte to each in turn: text repeats bytes (blanks above
  // all), and one table would make each count wait for the one before.
  std::uint32_t partial[4][256] = {};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++partial[0][KeyOf(data[i], fold)];
    ++partial[1][KeyOf(data[i + 1], fold)];
    ++partial[2][KeyOf(data[i + 2], fold)];
    ++partial[3][KeyOf(data[i + 3], fold)];
  }
  for (; i < n; ++i) ++partial[0][KeyOf(data[i], fold)];
  for (int key = 0; key < 256; ++key) {
    counts[key] = partial[0][key] + partial[1][key] + partial[2][key] + partial[3][key];
  }
}

Pattern MakePattern(const unsigned char* bytes, std::size_t length,
                     unsigned char fold, const ByteCounts& counts) {
  auto count = [&](std::size_t i) { return counts[KeyOf(bytes[i], fold)]; };
  std::size_t middle = length / 2;
  for (std::size_t i = 1; i + 1 < length; ++i) {
    if (count(i) < count(middle)) middle = i;
  }
  Pattern pattern{bytes, length, fold, {0, length - 1, middle}, 1};
  const int distinct = static_cast<int>(std::min<std::size_t>(length, 3));
  std::sort(pattern.probe, pattern.probe + distinct,
            [&](std::size_t a, std::size_t b) { return count(a) < count(b); });
  while (pattern.probes < distinct && ExpectedProbeHits(pattern, counts) >= kRareEnough) {
    ++pattern.probes;
  }
  return pattern;
}

double ExpectedProbeHits(const Pattern& pattern, const ByteCounts& counts) {
  double hits = 1;
  for (int i = 0; i < pattern.probes; ++i) {
    hits *= Share(counts, KeyOf(pattern.bytes[pattern.probe[i]], pattern.fold));
  }
  return hits;
}

std::size_t FindPattern(const Pattern& pattern, const unsigned char* data,
                        std::size_t from, std::size_t to, std::size_t end) {
  if (end < pattern.length) return to;
  const std::size_t last = std::min(to, end - pattern.length + 1);
  if (from >= last) return to;
  const Kernel kernel = ActiveKernels().kernel[pattern.fold != 0][pattern.probes - 1];
  const std::size_t found = kernel(pattern, data, from, last);
  return found < last ? found : to;
}

void MarkPatternWindows(const Pattern& pattern, const unsigned char* data,
                        std::size_t to, std::size_t end, std::size_t R,
                        std::uint64_t* marks) {
  if (end < pattern.length) return;
  const std::size_t last = std::min(to, end - pattern.length + 1);
  ActiveKernels().marker[pattern.fold != 0][pattern.probes - 1](pattern, data, last, R, marks);
}

}  // namespace fleetscan::searchkit
