// The steps every kernel shares, included by each kernel's own file.
// Internal linkage on purpose: each file compiles them for its own
// instruction set, and the linker must never pick one file's copy (say the
// AVX2 one) for another's callers.
#ifndef FLEETSCAN_SEARCHKIT_KERNEL_STEPS_H_
#define FLEETSCAN_SEARCHKIT_KERNEL_STEPS_H_

#include <cstddef>
#include <cstdint>

#include "searchkit/pattern.h"

namespace fleetscan::searchkit {
namespace {

// A byte's key: in folded mode a byte and its partner in bit 0x20 share it.
inline unsigned char KeyOf(unsigned char byte, unsigned char fold) { return byte | fold; }

inline bool MatchesAt(const Pattern& pattern, const unsigned char* at) {
  const unsigned char mask = static_cast<unsigned char>(~pattern.fold);
  for (std::size_t i = 0; i < pattern.length; ++i) {
    if (((at[i] ^ pattern.bytes[i]) & mask) != 0) return false;
  }
  return true;
}

// Byte by byte: the portable kernel, and the tail of the vector ones.
inline std::size_t FindByByte(const Pattern& pattern, const unsigned char* data,
                              std::size_t from, std::size_t last) {
  const unsigned char fold = pattern.fold;
  const unsigned char rarest = KeyOf(pattern.bytes[pattern.probe[0]], fold);
  for (std::size_t p = from; p < last; ++p) {
    if (KeyOf(data[p + pattern.probe[0]], fold) == rarest && MatchesAt(pattern, data + p)) {
      return p;
    }
  }
  return last;
}

// Tests the candidates of one block, lowest first; `bits` has bit i set when
// the probes meet at start p + i.
inline bool FirstCandidate(const Pattern& pattern, const unsigned char* data,
                           std::size_t p, std::uint64_t bits, std::size_t& found) {
  for (; bits != 0; bits &= bits - 1) {
    const std::size_t at = p + static_cast<std::size_t>(__builtin_ctzll(bits));
    if (MatchesAt(pattern, data + at)) {
      found = at;
      return true;
    }
  }
  return false;
}

// Windows of R bytes tile data from 0; sets bit k of `marks` for each window
// k with an occurrence of the pattern starting in it before `last`. One
// search a window, each from the next window's start: where matches are
// dense (a common letter), the search stays in this file's kernel, its
// setup done once, instead of being called anew for every window.
template <std::size_t (*kFind)(const Pattern&, const unsigned char*, std::size_t, std::size_t)>
void MarkWindows(const Pattern& pattern, const unsigned char* data, std::size_t last,
                 std::size_t R, std::uint64_t* marks) {
  std::size_t start = 0, k = 0;  // a window's start and its number
  while (start < last) {
    const std::size_t p = kFind(pattern, data, start, last);
    if (p >= last) return;
    if (p - start >= R) {  // no division where the hit lies in this window
      const std::size_t skipped = (p - start) / R;
      k += skipped;
      start += skipped * R;
    }
    marks[k / 64] |= std::uint64_t{1} << (k % 64);
    ++k;
    start += R;
  }
}

}  // namespace
}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_KERNEL_STEPS_H_
