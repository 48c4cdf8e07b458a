// How every scan reads and marks its runs of record windows, of a file or
// of a stream alike: the read sizes, the bytes each read takes beyond its
// windows, and the marking of a run's matches. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_WINDOW_RUNS_H_
#define FLEETSCAN_SEARCHKIT_WINDOW_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "searchkit/query.h"
#include "searchkit/search_strings.h"

namespace fleetscan::searchkit {

// An occurrence that begins in a run's last window may run on into the
// next run by up to this many bytes: each read takes them too, so every
// occurrence is tested in place.
inline constexpr std::size_t kOverlap = kMaxStringLength - 1;

// The first read is small, so a match near the start is given soon; each
// further one doubles, up to the largest.
inline constexpr std::size_t kFirstChunk = 32 * 1024;
inline constexpr std::size_t kLargestChunk = 512 * 1024;

// The bytes whose counts choose the patterns' probes: a hundred records
// or so choose as well as the whole first read, at a quarter of the cost.
inline constexpr std::size_t kSampleBytes = 8 * 1024;

// Marks the matching windows of data[0, n) (bytes valid to `end`, windows
// of `slotLength`), whose first is record `firstRecord`, a bit a window in
// `marks`. True when the run reaches the last record number: numbers are
// 32-bit, and no window past it is marked.
inline bool MarkRun(const Query& query, const unsigned char* data, std::size_t n, std::size_t end,
                    std::size_t slotLength, std::uint64_t firstRecord, std::vector<std::uint64_t>& marks) {
  const std::uint64_t windows = (n + slotLength - 1) / slotLength;
  marks.assign(static_cast<std::size_t>((windows + 63) / 64), 0);
  MarkMatchingWindows(query, data, n, end, slotLength, marks.data());
  if (firstRecord + windows - 1 <= UINT32_MAX) return false;
  const std::uint64_t kept = firstRecord > UINT32_MAX ? 0 : UINT32_MAX - firstRecord + 1;
  for (std::uint64_t k = kept; k < windows; ++k) marks[k / 64] &= ~(std::uint64_t{1} << (k % 64));
  return true;
}

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_WINDOW_RUNS_H_
