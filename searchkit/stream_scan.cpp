#include "searchkit/stream_scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "layout/geometry.h"
#include "reading/full_read.h"
#include "searchkit/impl_or_none.h"
#include "searchkit/pending_matches.h"
#include "searchkit/scan_checks.h"
#include "searchkit/scan_core.h"
#include "searchkit/window_runs.h"

namespace fleetscan::searchkit {

namespace {

// A pipe's buffer as large as a user may make it by default: each read
// then takes up to this much, not the usual 64 KiB, and the writer is put
// to sleep and woken a sixteenth as often.
constexpr int kPipeBytes = 1024 * 1024;

// The stream's chunks, read once from front to back into one buffer: a
// chunk is given as soon as it holds a whole window and the overlap after
// it (or the stream's end), whatever more was asked for, so that a match
// comes out as soon as the bytes that decide it have come in.
class StreamChunks final : public ChunkSource {
 public:
  StreamChunks(int fd, const std::string& name, const StreamOptions& options, const std::atomic<bool>& cancelled)
      : fd_(fd), name_(name), options_(options), cancelled_(cancelled) {}

  // The buffer, holding `consumed` first; false without memory.
  bool Allocate(std::span<const unsigned char> consumed);
  // Reads and checks the header, and skips to record `startRecord` + 1:
  // the header's geometry, or false with the reason in `ending`.
  bool Start(std::uint32_t startRecord, layout::Geometry& geometry, ScanStatus& ending);
  bool Read(std::uint64_t offset, std::size_t most, Chunk& chunk, ScanStatus& ending) override;

  std::size_t capacity() const { return capacity_; }
  std::uint64_t bytesRead() const { return bytesRead_; }
  bool extended() const { return extended_; }

 private:
  // The stream's bytes in the buffer run from offset_ to Held(); the limit
  // is the last offset worth reading: one past the size the caller gave.
  std::uint64_t Held() const { return offset_ + have_; }
  std::uint64_t Limit() const { return options_.size ? *options_.size + 1 : UINT64_MAX; }
  // One read of what the buffer has room for up to `want` bytes held,
  // within the limit; false when it fails or the scan is cancelled.
  bool ReadOnce(std::size_t want, ScanStatus& ending);
  // Reads until the buffer holds `want` bytes (within the limit) or the
  // stream ends.
  bool Fill(std::size_t want, ScanStatus& ending);
  // Drops the buffer's first `count` bytes, moving the rest to its front.
  void Drop(std::size_t count);

  int fd_;
  const std::string& name_;
  const StreamOptions& options_;
  const std::atomic<bool>& cancelled_;
  std::size_t slotLength_ = 0;

  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t have_ = 0;      // bytes in the buffer
  std::uint64_t offset_ = 0;  // of buffer_[0] in the stream
  bool ended_ = false;        // the stream has no byte after Held()
  std::uint64_t bytesRead_ = 0;
  bool extended_ = false;
};

bool StreamChunks::Allocate(std::span<const unsigned char> consumed) {
  const std::size_t wanted = options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk;
  // At least a header and a largest window with what follows it, and room
  // for what the caller read.
  capacity_ = std::max({wanted + layout::kMaxSlotLength + kOverlap, consumed.size()});
  buffer_.reset(new (std::nothrow) unsigned char[capacity_]);
  if (!buffer_) return false;
  std::copy(consumed.begin(), consumed.end(), buffer_.get());
  have_ = consumed.size();
  bytesRead_ = have_;
  return true;
}

bool StreamChunks::ReadOnce(std::size_t want, ScanStatus& ending) {
  if (cancelled_.load(std::memory_order_relaxed)) {
    ending = {ScanCode::kCancelled, 0, {}};
    return false;
  }
  const std::size_t room = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::min(capacity_, want) - std::min(have_, want), Limit() - Held()));
  const reading::FullRead read = options_.read ? reading::ReadSome(options_.read, fd_, buffer_.get() + have_, room)
                                              : reading::ReadSome(fd_, buffer_.get() + have_, room);
  if (read.error != 0) {
    ending = ScanFailure(name_, ScanCode::kRead, read.error, "read error at offset " + std::to_string(Held()));
    return false;
  }
  if (read.got == 0 && room != 0) ended_ = true;
  have_ += read.got;
  bytesRead_ += read.got;
  if (options_.size && Held() > *options_.size) extended_ = true;
  return true;
}

bool StreamChunks::Fill(std::size_t want, ScanStatus& ending) {
  want = static_cast<std::size_t>(std::min<std::uint64_t>({want, capacity_, Limit() - offset_}));
  while (have_ < want && !ended_) {
    if (!ReadOnce(want, ending)) return false;
  }
  return true;
}

void StreamChunks::Drop(std::size_t count) {
  count = std::min(count, have_);
  std::memmove(buffer_.get(), buffer_.get() + count, have_ - count);
  have_ -= count;
  offset_ += count;
}

bool StreamChunks::Start(std::uint32_t startRecord, layout::Geometry& geometry, ScanStatus& ending) {
  if (struct stat s; !options_.read && fstat(fd_, &s) == 0 && S_ISFIFO(s.st_mode)) {
    fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);  // where refused, the pipe as it is
  }
  if (!Fill(layout::kHeaderSize, ending)) return false;
  const std::size_t header = std::min(have_, layout::kHeaderSize);
  if (ScanStatus checked = CheckHeader(name_, Held(), {buffer_.get(), header}, geometry); checked.failed()) {
    ending = std::move(checked);
    return false;
  }
  slotLength_ = geometry.slotLength;
  // In 64 bits: a stream over 4 GiB is scanned from the right record.
  std::uint64_t first = geometry.RecordOffset(1) + std::uint64_t{startRecord} * geometry.slotLength;
  if (options_.size) first = std::min(first, *options_.size);
  while (Held() < first && !ended_) {
    Drop(have_);
    if (!Fill(static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, first - offset_)), ending)) return false;
  }
  Drop(static_cast<std::size_t>(std::min<std::uint64_t>(have_, first - offset_)));
  return true;
}

bool StreamChunks::Read(std::uint64_t offset, std::size_t most, Chunk& chunk, ScanStatus& ending) {
  if (offset > offset_) Drop(static_cast<std::size_t>(std::min<std::uint64_t>(have_, offset - offset_)));
  for (;;) {
    // Bytes past the size the caller gave are no records of the stream.
    const std::uint64_t records = options_.size ? std::min(Held(), *options_.size) : Held();
    const std::size_t valid = records > offset ? static_cast<std::size_t>(records - offset) : 0;
    const bool complete = ended_ || (options_.size && Held() >= *options_.size);
    std::size_t n = 0;
    if (complete) {
      n = std::min(most, valid);
    } else if (valid >= slotLength_ + kOverlap) {
      n = std::min(most, (valid - kOverlap) / slotLength_ * slotLength_);
    }
    if (n > 0 || complete) {
      // At the end, whether the stream runs on past its size.
      if (n == 0 && options_.size && !ended_ && Held() == *options_.size && !ReadOnce(have_ + 1, ending)) {
        return false;
      }
      chunk = {buffer_.get(), n, std::min(valid, n + kOverlap)};
      return true;
    }
    if (!ReadOnce(most + kOverlap, ending)) return false;
  }
}

}  // namespace

class StreamScan::Impl {
 public:
  Impl(int fd, std::string_view name, std::span<const unsigned char> consumed,
       std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
       StreamOptions options);

  // The next record, or 0 when the scan stopped.
  std::uint32_t Next();
  std::size_t NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength], std::size_t capacity);
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  std::uint64_t RecordCount() const {
    if (core_.SlotLength() == 0) return 0;  // no header read yet
    const std::uint64_t read = source_.bytesRead();
    return core_.geometry().RecordsIn(options_.size ? std::min(read, *options_.size) : read);
  }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  std::atomic<bool> cancelled_{false};
  StreamOptions options_;
  ScanCore core_;
  StreamChunks source_;

 private:
  // The first match of the chunks after those in hand; the first call
  // reads the header first.
  std::uint32_t NextFromChunks();

  PendingMatches pending_;
  bool begun_ = false;       // the header is read
  std::uint32_t given_ = 0;  // the record the last call gave
};

StreamScan::Impl::Impl(int fd, std::string_view name, std::span<const unsigned char> consumed,
                       std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
                       StreamOptions options)
    : options_(std::move(options)),
      core_(name, strings, mode, startRecord, options_.now, cancelled_),
      source_(fd, core_.name(), options_, cancelled_) {
  if (core_.status().failed()) return;
  if (!source_.Allocate(consumed)) {
    core_.Fail(ScanCode::kMemory, "no memory for a buffer of " + std::to_string(source_.capacity()) + " bytes");
  }
}

std::uint32_t StreamScan::Impl::NextFromChunks() {
  if (!core_.Begin()) return 0;
  if (!begun_) {
    begun_ = true;
    layout::Geometry geometry;
    ScanStatus ending;
    if (!source_.Start(core_.startRecord(), geometry, ending)) {
      core_.Fail(ending);
      core_.Clocked();
      return 0;
    }
    core_.Plan(geometry, options_.chunkBytes);
  }
  return core_.Next(source_, pending_);
}

std::uint32_t StreamScan::Impl::Next() {
  // A cancel stops the matches in hand too, as a session's does.
  std::uint32_t record = Cancelled() ? 0 : pending_.Take();
  if (record == 0) record = NextFromChunks();
  given_ = record;
  return record;
}

std::size_t StreamScan::Impl::NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength],
                                          std::size_t capacity) {
  std::size_t given = 0;
  while (given < capacity) {
    std::uint32_t record = Cancelled() ? 0 : pending_.Take();
    // Only the matches in hand once one is given: the next chunk may be
    // slow to come.
    if (record == 0 && given > 0) break;
    if (record == 0) record = NextFromChunks();
    given_ = record;
    if (record == 0) break;
    if (fields != nullptr) core_.CopyFields(record, fields[given]);
    records[given++] = record;
  }
  return given;
}

ScanStatus StreamScan::Impl::ReadRecord(std::uint32_t number,
                                        std::span<char, layout::kRecordLength> fields) const {
  if (number == 0 || number != given_) {
    return ScanFailure(core_.name(), ScanCode::kArgument, 0,
                       "record " + std::to_string(number) + " has gone by: a stream keeps only the last match");
  }
  core_.CopyFields(number, fields.data());
  return {};
}

StreamScan::StreamScan(int fd, std::string_view name, std::span<const unsigned char> consumed,
                       std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
                       StreamOptions options)
    : impl_(ImplOrNone<Impl>(fd, name, consumed, strings, mode, startRecord, std::move(options))) {}

StreamScan::~StreamScan() = default;

std::optional<std::uint32_t> StreamScan::Next() {
  if (!impl_) return std::nullopt;
  std::uint32_t record = 0;
  try {
    record = impl_->Next();
  } catch (const std::bad_alloc&) {
    impl_->core_.Fail(NoMemoryToGoOn());
  }
  if (record == 0) return std::nullopt;
  return record;
}

std::size_t StreamScan::NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength],
                                    std::size_t capacity) {
  if (!impl_) return 0;
  try {
    return impl_->NextRecords(records, fields, capacity);
  } catch (const std::bad_alloc&) {
    impl_->core_.Fail(NoMemoryToGoOn());
    return 0;
  }
}

const ScanStatus& StreamScan::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a stream scan"};
  return impl_ ? impl_->core_.status() : kNoMemory;
}

std::uint64_t StreamScan::RecordCount() const { return impl_ ? impl_->RecordCount() : 0; }

std::uint64_t StreamScan::bytesRead() const { return impl_ ? impl_->source_.bytesRead() : 0; }

bool StreamScan::extended() const { return impl_ && impl_->source_.extended(); }

double StreamScan::seconds() const { return impl_ ? impl_->core_.seconds() : 0; }

ScanStatus StreamScan::ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const {
  return impl_ ? impl_->ReadRecord(number, fields) : status();
}

void StreamScan::Cancel() {
  if (impl_) impl_->Cancel();
}

}  // namespace fleetscan::searchkit
