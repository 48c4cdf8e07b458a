#include "searchkit/scan_session.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "layout/file_identity.h"
#include "layout/full_read.h"
#include "layout/header.h"
#include "layout/layout.h"
#include "searchkit/query.h"
#include "searchkit/worker_pool.h"

namespace fleetscan::searchkit {

namespace {

// An occurrence that begins in a chunk's last window may run on into the
// next chunk by up to this many bytes: each read takes them too, so every
// occurrence is tested in place.
constexpr std::size_t kOverlap = kMaxStringLength - 1;

// The first read is as small as the old fixed chunk, so a match near the
// start costs no more than it did; each further read doubles, up to the
// largest chunk.
constexpr std::size_t kFirstChunk = 32 * 1024;
constexpr std::size_t kLargestChunk = 512 * 1024;
// The bytes whose counts choose the patterns' probes: a hundred records
// or so choose as well as the whole first read, at a quarter of the cost.
constexpr std::size_t kSampleBytes = 8 * 1024;

// Parallel scans: the calling thread scans this much alone first; then the
// rest goes in slices of whole windows, all the threads' buffers together
// within the budget, each slice at least the smallest read that runs at
// full speed. Threads are chosen one per kBytesPerThread of the rest.
constexpr std::uint64_t kSoloBytes = 4 * 1024 * 1024;
constexpr std::size_t kBufferBudget = 8 * 1024 * 1024;
constexpr std::size_t kSmallestSlice = 128 * 1024;
constexpr std::uint64_t kBytesPerThread = 8 * 1024 * 1024;
constexpr unsigned kMostThreads = 32;
constexpr std::chrono::microseconds kLinger{500};

std::string SystemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

// How a step that touches the file went: code kNone when well.
struct Outcome {
  ScanCode code = ScanCode::kNone;
  int error = 0;
  std::string what;
  bool ok() const { return code == ScanCode::kNone; }
};

// Reads `count` bytes at `offset` whole, through the option's reader or
// pread (layout::ReadFull).
layout::FullRead ReadAt(const ScanOptions& options, int fd, void* to, std::size_t count,
                        std::uint64_t offset) {
  return options.readAt ? layout::ReadFull(options.readAt, fd, to, count, offset)
                        : layout::ReadFull(fd, to, count, offset);
}

unsigned CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

class ScanSession::Impl {
 public:
  // Scans the file open as `fd` (through a duplicate) or, when `fd` is -1,
  // the file it opens by name.
  Impl(int fd, std::string_view fileName, std::span<const std::string_view> strings,
       ScanMode mode, std::uint32_t startRecord, ScanOptions options);
  ~Impl();

  // The next record, or 0 when the scan stopped; the other matches of the
  // chunk or slice it comes from go to `given`, for the session to give out.
  std::uint32_t Next(Given& given);
  void Cancel();
  bool SetThreads(unsigned wanted);
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;

  ScanStatus status_;
  // Its own cache line: every thread adds to it, and Next's own fields
  // must not move between caches each time.
  alignas(64) std::atomic<std::uint64_t> bytesRead_{0};
  double seconds_ = 0;

  // The threads the scan runs on, chosen on first need: a scan that ends
  // in its first few megabytes (a search window's first nine) never asks
  // the system for its cores.
  unsigned Threads() {
    if (threads_ == 0) ChooseThreads(options_.threads);
    return threads_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // A slice of the file for the parallel part of the scan, in slot
  // index % slots_.size() of the ring.
  struct alignas(64) Slot {  // a line of its own: neighbours fill at once
    enum class State { kFree, kRunning, kDone } state = State::kFree;
    // Bit i of word i / 64 set: record firstRecord + i matches. A bit a
    // window, not a number a match: Next reads a sixtieth as much memory
    // of another processor's cache where every record matches.
    std::vector<std::uint64_t> matched;
    std::uint64_t firstRecord = 0;
    bool any = false;
    bool lastRecord = false;  // no record number is left after these
    Outcome outcome;
  };

  bool Fail(const Outcome& outcome);
  ScanStatus StatusOf(const Outcome& outcome) const;
  bool Open(int fd);
  bool End(ScanCode code);
  bool ReadHeader();
  void ChooseThreads(unsigned wanted);
  unsigned threads_ = 0;  // 0 until chosen
  Outcome ReadFully(unsigned char* to, std::size_t count, std::uint64_t offset);
  Outcome CheckDescriptor() const;
  Outcome CheckIdentity() const;
  bool ReadNextChunk();
  bool MarkRun(const unsigned char* data, std::size_t n, std::size_t end, std::uint64_t firstRecord,
               std::vector<std::uint64_t>& marks) const;
  Clock::time_point Now() const { return options_.now ? options_.now() : Clock::now(); }
  void Clocked() { seconds_ = std::chrono::duration<double>(Now() - started_).count(); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  std::uint32_t NextSerial(Given& given);
  std::uint32_t NextParallel(Given& given);
  void StartParallel();
  // Scans one slice if one may start; false when none may.
  bool ScanASlice(unsigned char* buffer, std::unique_lock<std::mutex>& lock);
  void Scan(std::uint64_t slice, unsigned char* buffer, Slot& slot);
  void Help();
  void CallHelpers(std::unique_lock<std::mutex>& lock);

  std::string fileName_;
  std::string strings_[kMaxStrings];
  unsigned char fold_ = 0;
  std::uint32_t startRecord_ = 0;
  ScanOptions options_;
  int fd_ = -1;
  // The file as it was opened: any other identity or size later means the
  // scan would mix two files' bytes.
  layout::FileIdentity identity_;
  std::atomic<bool> cancelled_{false};

  std::size_t R_ = 0;
  std::uint32_t D_ = 0;
  std::uint64_t firstWindowOffset_ = 0;  // of record startRecord + 1
  Query query_;
  bool prepared_ = false;
  bool clockStarted_ = false;
  Clock::time_point started_;

  // The serial part. The chunk in memory: windows in buffer_[0, n_), valid
  // bytes to end_, its matches a bit a window in marks_, which the session
  // gives out.
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t largest_ = 0;  // whole windows
  std::size_t nextSize_ = 0;
  std::uint64_t chunkOffset_ = 0;  // of buffer_[0]
  std::uint64_t chunkWindow_ = 0;  // windows before buffer_[0], from the first
  std::size_t n_ = 0, end_ = 0;
  std::vector<std::uint64_t> marks_;
  bool lastRecord_ = false;  // the chunk reached the last record number

  // The parallel part, from chunkOffset_ on when it began: slices of
  // sliceBytes_ (whole windows), slice k of record window
  // chunkWindow_ + k * (sliceBytes_ / R_) on. Guarded by mutex_.
  bool parallel_ = false;
  std::size_t sliceBytes_ = 0;
  std::uint64_t slices_ = 0;
  std::uint64_t parallelOffset_ = 0, parallelWindow_ = 0;
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;    // a slice is done, a job ended, a cancel
  std::condition_variable slotFreed_;  // Next moved on: a slice may start
  std::vector<Slot> slots_;
  std::uint64_t delivering_ = 0;  // the slice Next takes matches from
  std::uint64_t nextToStart_ = 0;
  std::uint64_t firstWithMatches_ = UINT64_MAX;  // the earliest done slice at or after delivering_ with matches
  unsigned helpers_ = 0;  // pool jobs running for this session
  bool listing_ = false;  // Next has taken every match of a slice and asked on
  bool handed_ = false;  // slice delivering_'s matches are in the session's Given

};

ScanSession::Impl::Impl(int fd, std::string_view fileName,
                        std::span<const std::string_view> strings, ScanMode mode,
                        std::uint32_t startRecord, ScanOptions options)
    : fileName_(fileName), startRecord_(startRecord), options_(std::move(options)) {
  fold_ = mode == ScanMode::kFolded ? 0x20 : 0;
  if (strings.empty() || strings.size() > kMaxStrings) {
    Fail({ScanCode::kArgument, 0, "from 1 to 4 search strings are needed"});
    return;
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() > kMaxStringLength) {
      Fail({ScanCode::kArgument, 0, "search string " + std::to_string(i + 1) + " is over 30 bytes"});
        return;
    }
    strings_[i] = std::string(strings[i]);
  }
  if (strings_[0].empty()) {
    Fail({ScanCode::kArgument, 0, "the first search string is empty"});
    return;
  }
  // PATH_MAX counts the terminating zero; a name cut short could open
  // another file, and one with a zero byte in it would be cut by the system.
  if (fileName_.empty() || fileName_.size() > PATH_MAX - 1 ||
      fileName_.find('\0') != std::string::npos) {
    Fail({ScanCode::kArgument, 0, "the file name is empty, too long or holds a zero byte"});
    return;
  }
  if (Open(fd)) ReadHeader();
}

// A descriptor of the session's own: a duplicate of `fd`, or when that is
// -1, the file opened by name.
bool ScanSession::Impl::Open(int fd) {
  if (fd >= 0) {
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return Fail({ScanCode::kOpen, errno, "cannot open"});
  }
  // Only a regular file is scanned: a FIFO would block the open (hence
  // O_NONBLOCK) and a device could feed the scan without end.
  while (fd_ < 0) {
    fd_ = open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0 && errno != EINTR) return Fail({ScanCode::kOpen, errno, "cannot open"});
  }
  struct stat s;
  if (fstat(fd_, &s) != 0) return Fail({ScanCode::kOpen, errno, "cannot open"});
  if (!S_ISREG(s.st_mode)) return Fail({ScanCode::kOpen, 0, "not a regular file"});
  identity_ = layout::IdentityOf(s);
  return true;
}

ScanSession::Impl::~Impl() {
  // Pool jobs may still be scanning slices of this session: stop them and
  // wait until the last one has let go.
  {
    std::unique_lock lock(mutex_);
    cancelled_.store(true, std::memory_order_relaxed);
    slotFreed_.notify_all();
    changed_.wait(lock, [this] { return helpers_ == 0; });
  }
  if (fd_ >= 0) close(fd_);
}

void ScanSession::Impl::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
  slotFreed_.notify_all();
}

ScanStatus ScanSession::Impl::StatusOf(const Outcome& outcome) const {
  ScanStatus status{outcome.code, outcome.error, fileName_ + ": " + outcome.what};
  if (outcome.error != 0) status.message += ": " + SystemReason(outcome.error);
  return status;
}

bool ScanSession::Impl::Fail(const Outcome& outcome) {
  if (status_.code == ScanCode::kNone) status_ = StatusOf(outcome);
  return false;
}

bool ScanSession::Impl::End(ScanCode code) {
  if (status_.code == ScanCode::kNone) status_.code = code;
  return false;
}

Outcome ScanSession::Impl::ReadFully(unsigned char* to, std::size_t count, std::uint64_t offset) {
  const layout::FullRead read = ReadAt(options_, fd_, to, count, offset);
  bytesRead_.fetch_add(read.got, std::memory_order_relaxed);
  const std::uint64_t at = offset + read.got;
  if (read.error != 0) return {ScanCode::kRead, read.error, "read error at offset " + std::to_string(at)};
  if (read.got < count) {
    return {ScanCode::kChanged, 0,
            "ends at offset " + std::to_string(at) + ", short of its size when opened: truncated under the scan"};
  }
  return {};
}

bool ScanSession::Impl::ReadHeader() {
  if (identity_.size < static_cast<off_t>(layout::kHeaderSize)) {
    return Fail({ScanCode::kFormat, 0,
                 "not a demo data file: " + std::to_string(identity_.size) + " bytes, less than a header"});
  }
  unsigned char header[layout::kHeaderSize];
  if (const Outcome read = ReadFully(header, sizeof header, 0); !read.ok()) return Fail(read);
  const layout::DecodedHeader decoded = layout::DecodeHeader(header);
  const layout::Geometry geometry = decoded.geometry;
  if (decoded.fault == layout::HeaderFault::kSlotLength) {
    return Fail({ScanCode::kFormat, 0,
                 "not a demo data file: slot length " + std::to_string(geometry.slotLength) + " out of range"});
  }
  if (decoded.fault == layout::HeaderFault::kDataOffset) {
    return Fail({ScanCode::kFormat, 0,
                 "not a demo data file: data offset " + std::to_string(geometry.dataOffset) + " out of range"});
  }
  R_ = geometry.slotLength;
  D_ = geometry.dataOffset;
  // In 64 bits: a file over 4 GiB is scanned from the right record.
  firstWindowOffset_ = geometry.RecordOffset(1) + std::uint64_t{startRecord_} * R_;
  largest_ = geometry.WholeWindowBytes(options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk);
  nextSize_ = std::min(largest_, geometry.WholeWindowBytes(kFirstChunk));
  chunkOffset_ = firstWindowOffset_;
  return true;
}

void ScanSession::Impl::ChooseThreads(unsigned wanted) {
  if (R_ == 0) {  // no header read: nothing to scan
    threads_ = 1;
    return;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(identity_.size);
  const std::uint64_t rest = size > firstWindowOffset_ ? size - firstWindowOffset_ : 0;
  threads_ = wanted;
  if (threads_ == 0) {
    // A small rest needs no count of the cores: one thread it is.
    const std::uint64_t useful = rest / kBytesPerThread;
    threads_ = useful <= 1 ? 1
                           : static_cast<unsigned>(std::min<std::uint64_t>(
                                 useful, std::min(CoresAvailable(), kMostThreads)));
  }
  threads_ = std::min(threads_, kMostThreads);
}

bool ScanSession::Impl::SetThreads(unsigned wanted) {
  if (clockStarted_) return false;
  options_.threads = wanted;
  threads_ = 0;
  return true;
}

Outcome ScanSession::Impl::CheckDescriptor() const {
  layout::FileIdentity now;
  if (const int error = layout::ReadIdentity(fd_, now); error != 0) {
    return {ScanCode::kRead, error, "cannot check the file"};
  }
  if (now != identity_) {
    return {ScanCode::kChanged, 0,
            "changed under the scan (" + std::to_string(identity_.size) + " bytes when opened, " +
                std::to_string(now.size) + " now)"};
  }
  return {};
}

Outcome ScanSession::Impl::CheckIdentity() const {
  if (Outcome same = CheckDescriptor(); !same.ok()) return same;
  struct stat s;
  if (stat(fileName_.c_str(), &s) != 0 || !layout::IdentityOf(s).SameFileAs(identity_)) {
    return {ScanCode::kChanged, 0, "replaced or removed under the scan"};
  }
  return {};
}

bool ScanSession::Impl::ReadNextChunk() {
  if (Cancelled()) return End(ScanCode::kCancelled);
  // The first read follows the open, whose identity is the one to keep.
  if (prepared_) {
    if (const Outcome same = CheckIdentity(); !same.ok()) return Fail(same);
  }
  const std::uint64_t size = static_cast<std::uint64_t>(identity_.size);
  if (chunkOffset_ >= size) return End(ScanCode::kEndOfFile);
  const std::size_t windows = static_cast<std::size_t>(std::min<std::uint64_t>(nextSize_, size - chunkOffset_));
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(windows + kOverlap, size - chunkOffset_));
  if (!buffer_) {
    // Once, at the largest size: the parallel part's slices fit too.
    buffer_.reset(new (std::nothrow) unsigned char[largest_ + kOverlap]);
    if (!buffer_) {
      return Fail({ScanCode::kMemory, 0, "no memory for a buffer of " + std::to_string(largest_ + kOverlap) + " bytes"});
    }
  }
  if (const Outcome read = ReadFully(buffer_.get(), count, chunkOffset_); !read.ok()) return Fail(read);
  if (!prepared_) {
    query_ = PrepareQuery(strings_, fold_, buffer_.get(), std::min(count, kSampleBytes));
    prepared_ = true;
  }
  n_ = windows;
  end_ = count;
  nextSize_ = std::min(largest_, nextSize_ * 2);
  return true;
}

ScanStatus ScanSession::Impl::ReadRecord(std::uint32_t number,
                                         std::span<char, layout::kRecordLength> fields) const {
  if (R_ == 0) return status_;  // never opened: the reason it was not
  const std::uint64_t offset = layout::RecordOffset(D_, static_cast<std::uint32_t>(R_), number);
  if (number == 0 || offset >= static_cast<std::uint64_t>(identity_.size)) {
    return StatusOf({ScanCode::kArgument, 0, "has no record " + std::to_string(number)});
  }
  if (const Outcome same = CheckDescriptor(); !same.ok()) return StatusOf(same);
  const layout::FullRead read = ReadAt(options_, fd_, fields.data(), fields.size(), offset);
  if (read.error != 0) {
    return StatusOf({ScanCode::kRead, read.error, "cannot read record " + std::to_string(number)});
  }
  // A last record another writer's file cuts short shows what there is.
  std::fill(fields.begin() + static_cast<std::ptrdiff_t>(read.got), fields.end(), ' ');
  return {};
}

std::uint32_t ScanSession::Impl::Next(Given& given) {
  if (status_.code != ScanCode::kNone) return 0;
  if (Cancelled()) {
    End(ScanCode::kCancelled);
    Clocked();
    return 0;
  }
  if (!clockStarted_) {
    started_ = Now();
    clockStarted_ = true;
  }
  return parallel_ ? NextParallel(given) : NextSerial(given);
}

// Called when the session has given every match of the chunk in memory.
std::uint32_t ScanSession::Impl::NextSerial(Given& given) {
  while (!lastRecord_) {
    chunkOffset_ += n_;
    chunkWindow_ += n_ / R_;
    n_ = 0;
    if (prepared_ &&
        chunkOffset_ - firstWindowOffset_ >= (options_.soloBytes != 0 ? options_.soloBytes : kSoloBytes) &&
        Threads() > 1) {
      StartParallel();
      if (parallel_) return NextParallel(given);
    }
    const bool read = ReadNextChunk();
    Clocked();
    if (!read) return 0;
    const std::uint64_t firstRecord = std::uint64_t{startRecord_} + 1 + chunkWindow_;
    lastRecord_ = MarkRun(buffer_.get(), n_, end_, firstRecord, marks_);
    given.Start(marks_.data(), marks_.size(), firstRecord);
    if (const std::uint32_t record = given.Take(); record != 0) return record;
  }
  End(ScanCode::kEndOfFile);
  Clocked();
  return 0;
}

// Marks the matching windows of data[0, n) (bytes valid to `end`), whose
// first is record `firstRecord`, a bit a window in `marks`. True when the
// run reaches the last record number: 32-bit, none past it is ever given.
bool ScanSession::Impl::MarkRun(const unsigned char* data, std::size_t n, std::size_t end,
                                std::uint64_t firstRecord, std::vector<std::uint64_t>& marks) const {
  const std::uint64_t windows = (n + R_ - 1) / R_;
  marks.assign(static_cast<std::size_t>((windows + 63) / 64), 0);
  MarkMatchingWindows(query_, data, n, end, R_, marks.data());
  if (firstRecord + windows - 1 <= UINT32_MAX) return false;
  const std::uint64_t kept = firstRecord > UINT32_MAX ? 0 : UINT32_MAX - firstRecord + 1;
  for (std::uint64_t k = kept; k < windows; ++k) marks[k / 64] &= ~(std::uint64_t{1} << (k % 64));
  return true;
}

void ScanSession::Impl::StartParallel() {
  const std::uint64_t size = static_cast<std::uint64_t>(identity_.size);
  if (chunkOffset_ >= size) return;  // nothing left to share
  const std::size_t budget = options_.chunkBytes != 0
                                 ? options_.chunkBytes
                                 : std::clamp(kBufferBudget / threads_, kSmallestSlice, kLargestChunk);
  sliceBytes_ = std::min(largest_, std::max<std::size_t>(1, budget / R_) * R_);
  parallelOffset_ = chunkOffset_;
  parallelWindow_ = chunkWindow_;
  slices_ = (size - parallelOffset_ + sliceBytes_ - 1) / sliceBytes_;
  try {
    // Slots are small (a bit a window): many of them let the threads run
    // far ahead of a slice whose thread the system has put aside.
    slots_.resize(std::max<std::size_t>(64, std::size_t{16} * threads_));
  } catch (const std::bad_alloc&) {
    return;  // on alone
  }
  parallel_ = true;
  std::unique_lock lock(mutex_);
  CallHelpers(lock);
}

// How many slices after the earliest one with matches may start: enough to
// keep every thread busy while Next gives those matches, no more, so that a
// match found early stops the scan of the file after it.
void ScanSession::Impl::CallHelpers(std::unique_lock<std::mutex>& lock) {
  (void)lock;
  while (helpers_ + 1 < threads_ && nextToStart_ < slices_ && !Cancelled()) {
    ++helpers_;
    if (!RunOnPool([this] { Help(); }, threads_ - 1)) {
      --helpers_;
      break;
    }
  }
}

void ScanSession::Impl::Help() {
  unsigned char* buffer = ThreadBuffer(sliceBytes_ + kOverlap);
  std::unique_lock lock(mutex_);
  // With the ring full, a while for Next to free a slot before letting the
  // pool thread go: a job called anew for each slice costs a wake-up.
  while (buffer != nullptr &&
         (ScanASlice(buffer, lock) ||
          (slotFreed_.wait_for(lock, kLinger) != std::cv_status::timeout && !Cancelled()) ||
          ScanASlice(buffer, lock))) {
  }
  --helpers_;
  // Under the lock: once it is let go the session may be gone.
  changed_.notify_all();
}

bool ScanSession::Impl::ScanASlice(unsigned char* buffer, std::unique_lock<std::mutex>& lock) {
  // A match found early stops the slices after it: no more than keep every
  // thread busy while Next gives it. A caller that has gone on past a slice
  // with matches lists them all: then the whole ring may be ahead.
  const std::uint64_t afterMatch =
      listing_ || firstWithMatches_ == UINT64_MAX ? UINT64_MAX : firstWithMatches_ + threads_;
  const std::uint64_t limit = std::min({slices_, delivering_ + slots_.size(), afterMatch});
  if (Cancelled() || nextToStart_ >= limit) return false;
  const std::uint64_t slice = nextToStart_++;
  Slot& slot = slots_[slice % slots_.size()];
  slot.state = Slot::State::kRunning;
  lock.unlock();
  Scan(slice, buffer, slot);
  lock.lock();
  slot.state = Slot::State::kDone;
  if (slot.any && slice < firstWithMatches_) firstWithMatches_ = slice;
  changed_.notify_all();
  return true;
}

// Runs without the lock: the slot is this thread's until it is marked done.
void ScanSession::Impl::Scan(std::uint64_t slice, unsigned char* buffer, Slot& slot) {
  slot.any = false;
  slot.lastRecord = false;
  slot.outcome = CheckIdentity();
  if (!slot.outcome.ok()) return;
  const std::uint64_t size = static_cast<std::uint64_t>(identity_.size);
  const std::uint64_t offset = parallelOffset_ + slice * sliceBytes_;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sliceBytes_, size - offset));
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(n + kOverlap, size - offset));
  slot.outcome = ReadFully(buffer, end, offset);
  if (!slot.outcome.ok()) return;
  slot.firstRecord = std::uint64_t{startRecord_} + 1 + parallelWindow_ + slice * (sliceBytes_ / R_);
  try {
    slot.lastRecord = MarkRun(buffer, n, end, slot.firstRecord, slot.matched);
  } catch (const std::bad_alloc&) {
    slot.outcome = {ScanCode::kMemory, 0, "no memory for the matches of a slice"};
    return;
  }
  for (const std::uint64_t word : slot.matched) slot.any = slot.any || word != 0;
}

std::uint32_t ScanSession::Impl::NextParallel(Given& given) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (delivering_ >= slices_) break;
    Slot& slot = slots_[delivering_ % slots_.size()];
    if (slot.state == Slot::State::kDone) {
      if (!handed_ && slot.any) {
        handed_ = true;
        given.Start(slot.matched.data(), slot.matched.size(), slot.firstRecord);
        if (const std::uint32_t record = given.Take(); record != 0) return record;
      }
      if (!slot.outcome.ok()) {
        lock.unlock();
        Fail(slot.outcome);
        Clocked();
        return 0;
      }
      if (slot.lastRecord) break;
      // On to the next slice: this slot is free for a later one.
      slot.state = Slot::State::kFree;
      given = Given{};
      handed_ = false;
      if (firstWithMatches_ == delivering_) {
        firstWithMatches_ = UINT64_MAX;
        listing_ = true;
      }
      ++delivering_;
      for (std::uint64_t k = delivering_; k < nextToStart_ && firstWithMatches_ == UINT64_MAX; ++k) {
        const Slot& later = slots_[k % slots_.size()];
        if (later.state == Slot::State::kDone && later.any) firstWithMatches_ = k;
      }
      slotFreed_.notify_one();
      CallHelpers(lock);
      continue;
    }
    if (Cancelled()) {
      lock.unlock();
      End(ScanCode::kCancelled);
      Clocked();
      return 0;
    }
    // While the slice wanted is not done, this thread scans one too: the
    // wanted one if it has not started.
    if (!ScanASlice(buffer_.get(), lock)) changed_.wait(lock);
  }
  lock.unlock();
  // The end: but only of the file as it was opened.
  if (const Outcome same = CheckIdentity(); !same.ok()) {
    Fail(same);
  } else {
    End(ScanCode::kEndOfFile);
  }
  Clocked();
  return 0;
}

ScanSession::ScanSession(std::string_view fileName, std::span<const std::string_view> strings,
                         ScanMode mode, std::uint32_t startRecord, ScanOptions options) {
  try {
    impl_ = std::make_unique<Impl>(-1, fileName, strings, mode, startRecord, std::move(options));
  } catch (const std::bad_alloc&) {
    impl_.reset();
  }
}

ScanSession::ScanSession(int fd, std::string_view fileName, std::span<const std::string_view> strings,
                         ScanMode mode, std::uint32_t startRecord, ScanOptions options) {
  try {
    // An invalid descriptor is refused by the duplicate, not opened by name.
    impl_ = std::make_unique<Impl>(fd < 0 ? INT_MAX : fd, fileName, strings, mode, startRecord,
                                   std::move(options));
  } catch (const std::bad_alloc&) {
    impl_.reset();
  }
}

ScanSession::~ScanSession() = default;

std::uint32_t ScanSession::NextRecord() {
  if (!impl_) return 0;
  try {
    return impl_->Next(given_);
  } catch (const std::bad_alloc&) {
    impl_->status_.code = ScanCode::kMemory;
    impl_->status_.message = "no memory to go on with the scan";
    return 0;
  }
}

const ScanStatus& ScanSession::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a scan session"};
  return impl_ ? impl_->status_ : kNoMemory;
}

std::uint64_t ScanSession::bytesRead() const {
  return impl_ ? impl_->bytesRead_.load(std::memory_order_relaxed) : 0;
}

double ScanSession::seconds() const { return impl_ ? impl_->seconds_ : 0; }

unsigned ScanSession::threads() const { return impl_ ? impl_->Threads() : 1; }

bool ScanSession::SetThreads(unsigned threads) { return impl_ && impl_->SetThreads(threads); }

ScanStatus ScanSession::ReadRecord(std::uint32_t number,
                                   std::span<char, layout::kRecordLength> fields) const {
  return impl_ ? impl_->ReadRecord(number, fields) : status();
}

void ScanSession::Cancel() {
  cancelled_.store(true, std::memory_order_relaxed);
  if (impl_) impl_->Cancel();
}

}  // namespace fleetscan::searchkit
