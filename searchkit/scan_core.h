// ScanCore: the serial scan that a file's session and a stream's scan
// share. It holds what a scan is for (the strings, the fold flag, the start
// record), the query prepared on the first chunk, the clock, the first
// ending, the chunk in hand with its marked matches, and the plan of the
// reads' sizes; a ChunkSource gives it the bytes, by pread from a file or
// by read from a stream. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_SCAN_CORE_H_
#define FLEETSCAN_SEARCHKIT_SCAN_CORE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/geometry.h"
#include "layout/layout.h"
#include "searchkit/pending_matches.h"
#include "searchkit/query.h"
#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"

namespace fleetscan::searchkit {

// A run of record windows as a source gives it: windows in data[0, n), the
// bytes valid to `end` (n, and what there is of the overlap after it).
struct Chunk {
  const unsigned char* data = nullptr;
  std::size_t n = 0;
  std::size_t end = 0;
};

// Where a scan's bytes come from.
class ChunkSource {
 public:
  // The windows from `offset` (of the file or stream; a window's first
  // byte) on: at most `most` bytes of whole windows, at least one window
  // unless none is left (n 0: the end), and the overlap after them where
  // there is one. The bytes stay valid until the next call. False when the
  // scan cannot go on, with the reason (a failure, a cancel) in `ending`.
  virtual bool Read(std::uint64_t offset, std::size_t most, Chunk& chunk, ScanStatus& ending) = 0;

 protected:
  ~ChunkSource() = default;
};

// Copies the field data of the record whose window begins at data[at]
// into `to`, blank-padded where the valid bytes (to `end`) stop first: a
// last record the file cuts short shows what there is.
void CopyRecordFields(const unsigned char* data, std::size_t end, std::size_t at, char* to);

class ScanCore {
 public:
  using Clock = std::chrono::steady_clock;

  // A scan of `strings` (checked: status() says when they cannot be
  // scanned) in `mode` from record `startRecord` + 1 on, of the file or
  // stream `name`. `now` is the clock (steady_clock when empty);
  // `cancelled` the flag a cancel sets, which outlives the core.
  ScanCore(std::string_view name, std::span<const std::string_view> strings, ScanMode mode,
           std::uint32_t startRecord, std::function<Clock::time_point()> now, std::atomic<bool>& cancelled);

  const std::string& name() const { return name_; }
  std::uint32_t startRecord() const { return startRecord_; }

  // kNone while scanning; then the first ending or failure, which stays.
  const ScanStatus& status() const { return status_; }
  // Keeps `ending` as the status unless the scan has stopped already; false.
  bool Fail(const ScanStatus& ending);
  bool Fail(ScanCode code, std::string_view what);
  bool End(ScanCode code) { return Fail({code, 0, {}}); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // What each Next does first: false (a cancel seen ends the scan) when
  // the scan has stopped; the first one starts the clock.
  bool Begin();
  // The clock: started by the first Next, read at each read and ending.
  bool clockStarted() const { return clockStarted_; }
  void Clocked() { seconds_ = std::chrono::duration<double>(Now() - started_).count(); }
  double seconds() const { return seconds_; }

  // The geometry the header gave, and the reads planned from it: the first
  // small, each next one twice the last, up to the largest, which is
  // `chunkBytes` (0 for the default) cut to whole windows.
  void Plan(const layout::Geometry& geometry, std::size_t chunkBytes);
  const layout::Geometry& geometry() const { return geometry_; }
  std::size_t SlotLength() const { return geometry_.slotLength; }
  std::size_t largestRead() const { return largest_; }
  // Where the first window of the scan lies, in 64 bits.
  std::uint64_t firstWindowOffset() const { return firstWindowOffset_; }
  // Where the next chunk begins, and the windows before it from the first.
  std::uint64_t offset() const { return offset_ + chunk_.n; }
  std::uint64_t window() const { return chunk_.n == 0 ? window_ : window_ + chunk_.n / SlotLength(); }
  // The query, ready once the first chunk was read.
  bool prepared() const { return prepared_; }

  // The next match, from `pending` or the chunks that `source` gives
  // after the one in hand; 0 once the scan has stopped (status() says
  // why). Before each read `share` may take the rest of the scan elsewhere:
  // then 0 with the scan still going.
  template <class Share>
  std::uint32_t Next(ChunkSource& source, PendingMatches& pending, Share&& share);
  std::uint32_t Next(ChunkSource& source, PendingMatches& pending) {
    return Next(source, pending, [] { return false; });
  }

  // The field data of `record`, a match of the chunk in hand.
  void CopyFields(std::uint32_t record, char* to) const;

  // Marks the matches of data[0, n) (bytes valid to `end`), whose first
  // window is record `firstRecord`, a bit a window in `marks`: true when
  // the run reaches the last record number. For the runs scanned beside
  // the core, on other threads.
  bool MarkRun(const unsigned char* data, std::size_t n, std::size_t end, std::uint64_t firstRecord,
               std::vector<std::uint64_t>& marks) const;

 private:
  Clock::time_point Now() const { return now_ ? now_() : Clock::now(); }
  // Reads and marks the chunk after the one in hand into `pending`; false
  // once the scan has stopped.
  bool ReadChunk(ChunkSource& source, PendingMatches& pending);

  std::string name_;
  std::string strings_[kMaxStrings];
  unsigned char fold_ = 0;
  std::uint32_t startRecord_ = 0;
  std::function<Clock::time_point()> now_;
  std::atomic<bool>& cancelled_;
  ScanStatus status_;
  bool clockStarted_ = false;
  Clock::time_point started_;
  double seconds_ = 0;

  layout::Geometry geometry_;
  std::uint64_t firstWindowOffset_ = 0;
  std::size_t largest_ = 0;
  std::size_t nextSize_ = 0;
  Query query_;
  bool prepared_ = false;

  // The chunk in hand, from offset_, window_ windows after the first; its
  // matches a bit a window.
  Chunk chunk_;
  std::uint64_t offset_ = 0;
  std::uint64_t window_ = 0;
  std::vector<std::uint64_t> marks_;
  bool lastRecord_ = false;  // the chunk reached the last record number
};

template <class Share>
std::uint32_t ScanCore::Next(ChunkSource& source, PendingMatches& pending, Share&& share) {
  while (!lastRecord_) {
    offset_ = offset();
    window_ = window();
    chunk_ = {};
    if (share()) return 0;
    if (!ReadChunk(source, pending)) return 0;
    if (const std::uint32_t record = pending.Take(); record != 0) return record;
  }
  End(ScanCode::kEndOfFile);
  Clocked();
  return 0;
}

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SCAN_CORE_H_
