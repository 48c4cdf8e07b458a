// A search string prepared for the scan, and the routine that finds it in a
// run of bytes. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_PATTERN_H_
#define FLEETSCAN_SEARCHKIT_PATTERN_H_

#include <cstddef>
#include <cstdint>

namespace fleetscan::searchkit {

// Bytes of the file counted by their key: in folded mode a byte and its
// partner in bit 0x20 count together (so do the blank and the zero byte).
using ByteCounts = std::uint32_t[256];

// A non-empty search string of at most 30 bytes, and the positions whose
// bytes are tested first at every start: of its first, last and rarest
// middle byte, rarest first, as many as make a candidate start rare enough.
struct Pattern {
  const unsigned char* bytes;
  std::size_t length;
  unsigned char fold;  // 0x20 in folded mode, 0 in exact mode
  std::size_t probe[3];
  int probes;  // how many of probe[] are tested: 1 to 3
};

// Counts the keys of data[0, n) into `counts`, which it first clears.
// `fold` is 0x20 for folded mode, 0 for exact mode.
void CountKeys(const unsigned char* data, std::size_t n, unsigned char fold,
               ByteCounts& counts);

// Prepares `bytes` (1 to 30 of them), choosing its probes by `counts`.
Pattern MakePattern(const unsigned char* bytes, std::size_t length,
                     unsigned char fold, const ByteCounts& counts);

// How often the pattern's probes are expected to meet at one position,
// as a fraction of the counted bytes: the smaller, the fewer candidates.
double ExpectedProbeHits(const Pattern& pattern, const ByteCounts& counts);

// The first p in [from, to) at which the pattern occurs wholly inside
// data[0, end); `to` when there is none. Uses the active instruction set's
// kernels (searchkit/isa.h).
std::size_t FindPattern(const Pattern& pattern, const unsigned char* data,
                        std::size_t from, std::size_t to, std::size_t end);

// Windows of R bytes tile data from 0: sets bit k of `marks` (which the
// caller cleared) for each window k in which the pattern begins before `to`,
// wholly inside data[0, end). The same rule as FindPattern, window by window.
void MarkPatternWindows(const Pattern& pattern, const unsigned char* data,
                        std::size_t to, std::size_t end, std::size_t R,
                        std::uint64_t* marks);

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_PATTERN_H_
