#include "searchkit/stream_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "layout/full_read.h"
#include "layout/geometry.h"
#include "searchkit/impl_or_none.h"
#include "searchkit/query.h"
#include "searchkit/scan_checks.h"
#include "searchkit/search_strings.h"
#include "searchkit/window_runs.h"

namespace fleetscan::searchkit {

namespace {

// A pipe's buffer as large as a user may make it by default: each read
// then takes up to this much, not the usual 64 KiB, and the writer is put
// to sleep and woken a sixteenth as often.
constexpr int kPipeBytes = 1024 * 1024;

}  // namespace

class StreamScan::Impl {
 public:
  Impl(int fd, std::string_view name, std::span<const unsigned char> consumed,
       std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
       StreamOptions options);

  // The next record, or 0 when the scan stopped.
  std::uint32_t Next();
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  std::uint64_t RecordCount() const {
    if (!headerChecked_) return 0;
    return geometry_.RecordsIn(options_.size ? std::min(bytesRead_, *options_.size) : bytesRead_);
  }

  ScanStatus status_;
  std::uint64_t bytesRead_ = 0;
  bool extended_ = false;
  double seconds_ = 0;

 private:
  using Clock = std::chrono::steady_clock;

  // Keeps the first failure or ending as the status; false.
  bool Fail(const ScanStatus& failure) { return KeepFirstEnding(status_, failure); }
  bool Fail(ScanCode code, std::string_view what) { return Fail(ScanFailure(name_, code, 0, what)); }
  bool End(ScanCode code) { return KeepFirstEnding(status_, {code, 0, {}}); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  Clock::time_point Now() const { return options_.now ? options_.now() : Clock::now(); }
  void Clocked() { seconds_ = std::chrono::duration<double>(Now() - started_).count(); }

  // The stream's bytes in the buffer run from offset_ to Held(); the limit
  // is the last offset worth reading: one past the size the caller gave.
  std::uint64_t Held() const { return offset_ + have_; }
  std::uint64_t Limit() const { return options_.size ? *options_.size + 1 : UINT64_MAX; }
  // Reads until the buffer holds `want` bytes (within the limit) or the
  // stream ends; false when a read fails or the scan is cancelled.
  bool Fill(std::size_t want);
  // Drops the buffer's first `count` bytes, moving the rest to its front.
  void Drop(std::size_t count);
  // The header's geometry, then the stream up to record startRecord + 1.
  bool Start();
  // The next chunk in the buffer and its matches in marks_; false at the
  // end or on a failure.
  bool NextChunk();

  int fd_;
  std::string name_;
  StreamOptions options_;
  std::string strings_[kMaxStrings];
  unsigned char fold_ = 0;
  std::uint32_t startRecord_ = 0;
  std::atomic<bool> cancelled_{false};
  bool clockStarted_ = false;
  Clock::time_point started_;

  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t have_ = 0;     // bytes in the buffer
  std::uint64_t offset_ = 0;  // of buffer_[0] in the stream
  bool ended_ = false;        // the stream has no byte after Held()
  bool begun_ = false;        // Start has run

  layout::Geometry geometry_;
  bool headerChecked_ = false;  // geometry_ is the stream's
  Query query_;
  bool prepared_ = false;
  std::size_t nextSize_ = 0;  // of the next chunk, whole windows
  std::size_t largest_ = 0;
  // The chunk in the buffer: windows in [0, n_), bytes valid to end_, the
  // first window record firstRecord_; its matches a bit a window.
  std::size_t n_ = 0, end_ = 0;
  std::uint64_t firstRecord_ = 0;
  bool lastRecord_ = false;  // the chunk reached the last record number
  std::vector<std::uint64_t> marks_;
  std::size_t word_ = 0;     // the next word of marks_ to take bits from
  std::uint64_t bits_ = 0;   // the bits of word_ - 1 not yet given
  std::uint32_t given_ = 0;  // the record the last Next gave
};

StreamScan::Impl::Impl(int fd, std::string_view name, std::span<const unsigned char> consumed,
                       std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
                       StreamOptions options)
    : fd_(fd), name_(name), options_(std::move(options)), startRecord_(startRecord) {
  fold_ = mode == ScanMode::kFolded ? 0x20 : 0;
  if (const ScanStatus checked = CheckStrings(name_, strings, strings_); checked.failed()) {
    Fail(checked);
    return;
  }
  const std::size_t wanted = options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk;
  // At least a header and a largest window with what follows it, and room
  // for what the caller read.
  capacity_ = std::max({wanted + layout::kMaxSlotLength + kOverlap, consumed.size()});
  buffer_.reset(new (std::nothrow) unsigned char[capacity_]);
  if (!buffer_) {
    Fail(ScanCode::kMemory, "no memory for a buffer of " + std::to_string(capacity_) + " bytes");
    return;
  }
  std::copy(consumed.begin(), consumed.end(), buffer_.get());
  have_ = consumed.size();
  bytesRead_ = have_;
}

bool StreamScan::Impl::Fill(std::size_t want) {
  want = static_cast<std::size_t>(std::min<std::uint64_t>({want, capacity_, Limit() - offset_}));
  while (have_ < want && !ended_) {
    if (Cancelled()) return End(ScanCode::kCancelled);
    const std::size_t count = want - have_;
    const layout::FullRead read = options_.read ? layout::ReadSome(options_.read, fd_, buffer_.get() + have_, count)
                                                : layout::ReadSome(fd_, buffer_.get() + have_, count);
    if (read.error != 0) {
      return Fail(ScanFailure(name_, ScanCode::kRead, read.error, "read error at offset " + std::to_string(Held())));
    }
    if (read.got == 0) {
      ended_ = true;
      break;
    }
    have_ += read.got;
    bytesRead_ += read.got;
  }
  if (options_.size && Held() > *options_.size) extended_ = true;
  return true;
}

void StreamScan::Impl::Drop(std::size_t count) {
  count = std::min(count, have_);
  std::memmove(buffer_.get(), buffer_.get() + count, have_ - count);
  have_ -= count;
  offset_ += count;
}

bool StreamScan::Impl::Start() {
  begun_ = true;
  if (struct stat s; !options_.read && fstat(fd_, &s) == 0 && S_ISFIFO(s.st_mode)) {
    fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);  // where refused, the pipe as it is
  }
  if (!Fill(layout::kHeaderSize)) return false;
  const std::size_t header = std::min(have_, layout::kHeaderSize);
  if (const ScanStatus checked = CheckHeader(name_, Held(), {buffer_.get(), header}, geometry_); checked.failed()) {
    return Fail(checked);
  }
  headerChecked_ = true;
  // In 64 bits: a stream over 4 GiB is scanned from the right record.
  std::uint64_t first = geometry_.RecordOffset(1) + std::uint64_t{startRecord_} * geometry_.slotLength;
  if (options_.size) first = std::min(first, *options_.size);
  while (Held() < first && !ended_) {
    Drop(have_);
    if (!Fill(static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, first - offset_)))) return false;
  }
  Drop(static_cast<std::size_t>(std::min<std::uint64_t>(have_, first - offset_)));
  largest_ = geometry_.WholeWindowBytes(options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk);
  nextSize_ = std::min(largest_, geometry_.WholeWindowBytes(kFirstChunk));
  firstRecord_ = std::uint64_t{startRecord_} + 1;
  return true;
}

bool StreamScan::Impl::NextChunk() {
  if (lastRecord_) return End(ScanCode::kEndOfFile);
  const std::size_t R = geometry_.slotLength;
  firstRecord_ += n_ / R;
  Drop(n_);
  n_ = end_ = 0;
  if (!Fill(nextSize_ + kOverlap)) return false;
  // Bytes past the size the caller gave are no records of the stream.
  std::uint64_t valid = have_;
  if (options_.size) valid = offset_ < *options_.size ? std::min<std::uint64_t>(valid, *options_.size - offset_) : 0;
  if (valid == 0) return End(ScanCode::kEndOfFile);
  end_ = static_cast<std::size_t>(valid);
  n_ = std::min(nextSize_, end_);
  nextSize_ = std::min(largest_, nextSize_ * 2);
  if (!prepared_) {
    query_ = PrepareQuery(strings_, fold_, buffer_.get(), std::min(end_, kSampleBytes));
    prepared_ = true;
  }
  lastRecord_ = MarkRun(query_, buffer_.get(), n_, end_, R, firstRecord_, marks_);
  word_ = 0;
  bits_ = 0;
  return true;
}

std::uint32_t StreamScan::Impl::Next() {
  if (status_.code != ScanCode::kNone) return 0;
  if (!clockStarted_) {
    started_ = Now();
    clockStarted_ = true;
  }
  if (!begun_ && !Start()) {
    Clocked();
    return 0;
  }
  for (;;) {
    // A cancel stops the matches in hand too, as a session's does.
    if (Cancelled()) {
      given_ = 0;
      End(ScanCode::kCancelled);
      Clocked();
      return 0;
    }
    while (bits_ == 0 && word_ < marks_.size()) bits_ = marks_[word_++];
    if (bits_ != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits_));
      bits_ &= bits_ - 1;
      given_ = static_cast<std::uint32_t>(firstRecord_ + (word_ - 1) * 64 + bit);
      return given_;
    }
    given_ = 0;
    const bool read = NextChunk();
    Clocked();
    if (!read) return 0;
  }
}

ScanStatus StreamScan::Impl::ReadRecord(std::uint32_t number,
                                        std::span<char, layout::kRecordLength> fields) const {
  if (number == 0 || number != given_) {
    return ScanFailure(name_, ScanCode::kArgument, 0,
                       "record " + std::to_string(number) + " has gone by: a stream keeps only the last match");
  }
  const std::size_t at = static_cast<std::size_t>(number - firstRecord_) * geometry_.slotLength;
  const std::size_t got = std::min(fields.size(), end_ - at);
  std::memcpy(fields.data(), buffer_.get() + at, got);
  // A last record the stream cuts short shows what there is.
  std::fill(fields.begin() + static_cast<std::ptrdiff_t>(got), fields.end(), ' ');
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
    KeepFirstEnding(impl_->status_, NoMemoryToGoOn());
  }
  if (record == 0) return std::nullopt;
  return record;
}

const ScanStatus& StreamScan::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a stream scan"};
  return impl_ ? impl_->status_ : kNoMemory;
}

std::uint64_t StreamScan::bytesRead() const { return impl_ ? impl_->bytesRead_ : 0; }

std::uint64_t StreamScan::RecordCount() const { return impl_ ? impl_->RecordCount() : 0; }

bool StreamScan::extended() const { return impl_ && impl_->extended_; }

double StreamScan::seconds() const { return impl_ ? impl_->seconds_ : 0; }

ScanStatus StreamScan::ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const {
  return impl_ ? impl_->ReadRecord(number, fields) : status();
}

void StreamScan::Cancel() {
  if (impl_) impl_->Cancel();
}

}  // namespace fleetscan::searchkit
