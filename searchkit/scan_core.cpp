/*
 * Drives a scan one chunk at a time on the calling thread. Bad strings found at construction
 * already set the status, so Begin then refuses to start. Plan has to run before the first read,
 * because it sets the offset and sizes that ReadChunk passes to the source. Each chunk's matches
 * go out through a PendingMatches, and CopyFields can serve them only while that chunk is still in
 * hand.
 */
#include "searchkit/scan_core.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "searchkit/scan_checks.h"
#include "searchkit/window_runs.h"

namespace fleetscan::searchkit {

void CopyRecordFields(const unsigned char* data, std::size_t end, std::size_t at, char* to) {
  // A record the bytes hold whole, as all but a cut last one are: a copy
  // of a constant size, a few moves.
  if (at + layout::kRecordLength <= end) {
    std::memcpy(to, data + at, layout::kRecordLength);
    return;
  }
  // A window that begins at or past the valid bytes yields nothing but blanks.
  const std::size_t got = at < end ? std::min(layout::kRecordLength, end - at) : 0;
  std::memcpy(to, data + at, got);
  std::memset(to + got, ' ', layout::kRecordLength - got);
}

ScanCore::ScanCore(std::string_view name, std::span<const std::string_view> strings, ScanMode mode,
                   std::uint32_t startRecord, std::function<Clock::time_point()> now,
                   std::atomic<bool>& cancelled)
    : name_(name),
      fold_(mode == ScanMode::kFolded ? 0x20 : 0),
      startRecord_(startRecord),
      now_(std::move(now)),
      cancelled_(cancelled) {
  if (const ScanStatus checked = CheckStrings(name_, strings, strings_); checked.failed()) Fail(checked);
}

bool ScanCore::Fail(const ScanStatus& ending) { return KeepFirstEnding(status_, ending); }

bool ScanCore::Fail(ScanCode code, std::string_view what) { return Fail(ScanFailure(name_, code, 0, what)); }

bool ScanCore::Begin() {
  if (status_.code != ScanCode::kNone) return false;
  // The clock starts before the cancel check, so a scan cancelled before its first read still
  // measures from a real start.
  if (!clockStarted_) {
    started_ = Now();
    clockStarted_ = true;
  }
  if (!Cancelled()) return true;
  End(ScanCode::kCancelled);
  Clocked();
  return false;
}

void ScanCore::Plan(const layout::Geometry& geometry, std::size_t chunkBytes) {
  geometry_ = geometry;
  // Widened to 64 bits before multiplying, as the product can pass 32 bits.
  firstWindowOffset_ = geometry.RecordOffset(1) + std::uint64_t{startRecord_} * geometry.slotLength;
  largest_ = geometry.WholeWindowBytes(chunkBytes != 0 ? chunkBytes : kLargestChunk);
  nextSize_ = std::min(largest_, geometry.WholeWindowBytes(kFirstChunk));
  offset_ = firstWindowOffset_;
}

bool ScanCore::ReadChunk(ChunkSource& source, PendingMatches& pending) {
  if (Cancelled()) {
    End(ScanCode::kCancelled);
    Clocked();
    return false;
  }
  Chunk chunk;
  ScanStatus ending;
  const bool read = source.Read(offset_, nextSize_, chunk, ending);
  // Read before the result is looked at, so a failed or empty read counts in the time too.
  Clocked();
  if (!read) return Fail(ending);
  if (chunk.n == 0) return End(ScanCode::kEndOfFile);
  if (!prepared_) {
    query_ = PrepareQuery(strings_, fold_, chunk.data, std::min(chunk.end, kSampleBytes));
    prepared_ = true;
  }
  chunk_ = chunk;
  nextSize_ = std::min(largest_, nextSize_ * 2);
  // With startRecord_ 100 and 50 windows already passed, the chunk's first window is record 151.
  const std::uint64_t firstRecord = std::uint64_t{startRecord_} + 1 + window_;
  lastRecord_ = MarkRun(chunk.data, chunk.n, chunk.end, firstRecord, marks_);
  // The pending matches point into marks_, which the next chunk overwrites, so they must be taken
  // before then.
  pending.Start(marks_.data(), marks_.size(), firstRecord);
  return true;
}

bool ScanCore::MarkRun(const unsigned char* data, std::size_t n, std::size_t end, std::uint64_t firstRecord,
                       std::vector<std::uint64_t>& marks) const {
  return searchkit::MarkRun(query_, data, n, end, SlotLength(), firstRecord, marks);
}

void ScanCore::CopyFields(std::uint32_t record, char* to) const {
  const std::uint64_t first = std::uint64_t{startRecord_} + 1 + window_;
  // If the chunk starts at record 151, record 153 lies two slots in; a record before the chunk
  // would wrap the unsigned difference.
  CopyRecordFields(chunk_.data, chunk_.end, static_cast<std::size_t>(record - first) * SlotLength(), to);
}

}  // namespace fleetscan::searchkit
