// The parallel part of a file's scan: where its slices lie, and the ring
// of slots in which the threads leave what each slice holds for the
// caller, in file order. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_SLICE_RING_H_
#define FLEETSCAN_SEARCHKIT_SLICE_RING_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "searchkit/scan_session.h"

namespace fleetscan::searchkit {

// Where the parallel part's slices lie: from where the serial part stood
// when it began, `count` slices of `bytes` (whole windows), the last cut
// at the end of the file. Fixed once the part has begun.
struct SlicePlan {
  std::size_t bytes = 0;
  std::uint64_t count = 0;
  std::uint64_t offset = 0;  // of slice 0
  std::uint64_t window = 0;  // windows before slice 0, from the first

  std::uint64_t OffsetOf(std::uint64_t slice) const { return offset + slice * bytes; }
  std::uint64_t WindowOf(std::uint64_t slice, std::size_t R) const { return window + slice * (bytes / R); }
};

// One slice's scan and what it found, in slot slice % size of the ring.
// Its fields belong to the thread scanning it while kRunning, else to the
// holder of the ring's mutex.
struct alignas(64) Slot {  // a line of its own: neighbours fill at once
  enum class State { kFree, kRunning, kDone } state = State::kFree;
  // Bit i of word i / 64 set: record firstRecord + i matches. A bit a
  // window, not a number a match: Next reads a sixtieth as much memory
  // of another processor's cache where every record matches.
  std::vector<std::uint64_t> matched;
  std::uint64_t firstRecord = 0;
  // The bits set in `matched`, counted by the thread that scanned it: a
  // count of matches reads this, not the bits.
  std::uint64_t matches = 0;
  // With the fields kept: the field data of each match, in record order,
  // kRecordLength bytes each (the bytes the match was found in).
  bool hasFields = false;
  std::vector<char> fields;
  bool lastRecord = false;  // no record number is left after these
  ScanStatus status;  // of the slice's checks and reads
};

// The ring of slots of the parallel part and the positions in it: the
// slice Next gives matches from, the next slice to start, the earliest
// done slice with matches, and the pool jobs running. All guarded by
// `mutex`.
struct SliceRing {
  alignas(64) std::mutex mutex;
  std::condition_variable changed;    // a slice is done, a job ended, a cancel
  std::condition_variable slotFreed;  // Next moved on: a slice may start
  std::vector<Slot> slots;
  std::uint64_t delivering = 0;  // the slice Next takes matches from
  std::uint64_t nextToStart = 0;
  std::uint64_t firstWithMatches = UINT64_MAX;  // the earliest done slice at or after delivering with matches
  unsigned helpers = 0;  // pool jobs running for this session
  // Next has taken every match of a slice and asked on: the caller lists
  // them all, and slices need not wait for it.
  bool callerListsAll = false;
  // Slice delivering's matches are in the session's pending matches.
  bool deliveringHandedOut = false;

  Slot& SlotOf(std::uint64_t slice) { return slots[slice % slots.size()]; }

  // The first of `slices` that may not start yet: the ring holds slices
  // from `delivering` on. A match found early stops the slices after it:
  // no more than keep every one of `threads` busy while Next gives it. A
  // caller that has gone on past a slice with matches lists them all: then
  // the whole ring may be ahead.
  std::uint64_t StartLimit(std::uint64_t slices, unsigned threads) const {
    const std::uint64_t afterMatch =
        callerListsAll || firstWithMatches == UINT64_MAX ? UINT64_MAX : firstWithMatches + threads;
    return std::min({slices, delivering + slots.size(), afterMatch});
  }

  // Slice `slice` is scanned and its slot filled.
  void Done(std::uint64_t slice, Slot& slot) {
    slot.state = Slot::State::kDone;
    if (slot.matches != 0 && slice < firstWithMatches) firstWithMatches = slice;
  }

  // Next is through with slice `delivering`: its slot is free for a later
  // slice, and the earliest done slice with matches is sought after it.
  void MoveOn() {
    SlotOf(delivering).state = Slot::State::kFree;
    deliveringHandedOut = false;
    if (firstWithMatches == delivering) {
      firstWithMatches = UINT64_MAX;
      callerListsAll = true;
    }
    ++delivering;
    for (std::uint64_t k = delivering; k < nextToStart && firstWithMatches == UINT64_MAX; ++k) {
      const Slot& later = SlotOf(k);
      if (later.state == Slot::State::kDone && later.matches != 0) firstWithMatches = k;
    }
  }
};

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SLICE_RING_H_
