/*
 * Turns a scan's strings into patterns and marks the record windows in which all of them begin.
 * Preparation counts the sample's keys once and uses those counts both to choose each pattern's
 * probes and to pick the lead. Marking then runs in two passes: the lead sets bits over the whole
 * run, and the other patterns only clear them.
 */
#include "searchkit/query.h"

namespace fleetscan::searchkit {

namespace {

bool SameCondition(const std::string& a, const std::string& b, unsigned char fold) {
  if (a.size() != b.size()) return false;
  const unsigned char mask = static_cast<unsigned char>(~fold);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (((static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])) & mask) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

Query PrepareQuery(const std::string (&strings)[kMaxStrings], unsigned char fold,
                   const unsigned char* sample, std::size_t sampleSize) {
  ByteCounts counts;
  CountKeys(sample, sampleSize, fold, counts);
  Query query;
  // Above every estimate, as these are products of shares of at most 1, so the first pattern kept
  // becomes the lead.
  double fewest = 2;
  const std::string* kept[kMaxStrings];
  for (const std::string& text : strings) {
    if (text.empty()) continue;
    bool repeated = false;
    for (int i = 0; i < query.count; ++i) repeated = repeated || SameCondition(*kept[i], text, fold);
    if (repeated) continue;
    Pattern& pattern = query.patterns[query.count];
    pattern = MakePattern(reinterpret_cast<const unsigned char*>(text.data()), text.size(), fold,
                          counts);
    const double hits = ExpectedProbeHits(pattern, counts);
    if (hits < fewest) {
      fewest = hits;
      query.lead = query.count;
    }
    kept[query.count++] = &text;
  }
  return query;
}

void MarkMatchingWindows(const Query& query, const unsigned char* data,
                         std::size_t n, std::size_t end, std::size_t R,
                         std::uint64_t* marks) {
  // The query must hold at least one pattern here, or patterns[0] was never filled.
  MarkPatternWindows(query.patterns[query.lead], data, n, end, R, marks);
  if (query.count == 1) return;
  // The windows of the lead, rare by its choice, are tested for the others.
  const std::size_t words = (n + 64 * R - 1) / (64 * R);
  for (std::size_t word = 0; word < words; ++word) {
    // Walks a copy of the word, so clearing a bit in `marks` below does not disturb the loop.
    for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
      const std::size_t window = (word * 64 + bit) * R;
      for (int i = 0; i < query.count; ++i) {
        // FindPattern returns its `to`, here window + R, when no occurrence begins in the window;
        // one that begins there may run on past it, up to `end`.
        if (i != query.lead &&
            FindPattern(query.patterns[i], data, window, window + R, end) >= window + R) {
          marks[word] &= ~(std::uint64_t{1} << bit);
          break;
        }
      }
    }
  }
}

}  // namespace fleetscan::searchkit
