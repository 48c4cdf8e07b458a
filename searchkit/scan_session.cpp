#include "searchkit/scan_session.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "layout/file_identity.h"
#include "layout/full_read.h"
#include "layout/layout.h"
#include "searchkit/impl_or_none.h"
#include "searchkit/query.h"
#include "searchkit/scan_checks.h"
#include "searchkit/search_strings.h"
#include "searchkit/window_runs.h"
#include "searchkit/worker_pool.h"

namespace fleetscan::searchkit {

namespace {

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

// A count that every scanning thread adds to, on a cache line of its own:
// the fields beside it must not move between caches at each add.
struct alignas(64) SharedCount {
  std::atomic<std::uint64_t> value{0};
};

// The file as the session opened it: its name, the session's own
// descriptor, what it was when opened (identity, size, and the geometry its
// header gives), and the count of the bytes read from it. Reads and checks
// may run on several threads at once.
class OpenedFile {
 public:
  OpenedFile(std::string_view name, const ScanOptions& options) : name_(name), options_(options) {}
  ~OpenedFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  const std::string& name() const { return name_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(identity_.size); }
  // Zero until ReadHeader has read it.
  const layout::Geometry& geometry() const { return geometry_; }
  std::uint64_t bytesRead() const { return bytesRead_.value.load(std::memory_order_relaxed); }

  // A descriptor of the session's own: a duplicate of `fd`, or without one,
  // the file opened by name; a regular file only.
  ScanStatus Open(std::optional<int> fd);
  // The header's slot length and data offset, in range.
  ScanStatus ReadHeader();
  // Reads `count` bytes at `offset` whole; kRead when a read fails,
  // kChanged when the file ends before them. Counted in bytesRead().
  ScanStatus Read(unsigned char* to, std::size_t count, std::uint64_t offset);
  // Reads what the file has of `count` bytes at `offset`, uncounted.
  layout::FullRead ReadUpTo(void* to, std::size_t count, std::uint64_t offset) const {
    return ReadAt(options_, fd_, to, count, offset);
  }
  // kChanged unless the descriptor's file has the identity and size it had
  // when opened.
  ScanStatus CheckDescriptor() const;
  // The same, and the name still names that file.
  ScanStatus CheckIdentity() const;
  // A failure of this file: the message names it, says `what` and, for an
  // `error`, the system's reason.
  ScanStatus Failure(ScanCode code, int error, std::string_view what) const;

 private:
  std::string name_;
  const ScanOptions& options_;  // the session's: its reader
  int fd_ = -1;
  layout::FileIdentity identity_;
  layout::Geometry geometry_;
  SharedCount bytesRead_;
};

ScanStatus OpenedFile::Failure(ScanCode code, int error, std::string_view what) const {
  return ScanFailure(name_, code, error, what);
}

ScanStatus OpenedFile::Open(std::optional<int> fd) {
  if (fd) {
    fd_ = fcntl(*fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return Failure(ScanCode::kOpen, errno, "cannot open");
  }
  // Only a regular file is scanned: a FIFO would block the open (hence
  // O_NONBLOCK) and a device could feed the scan without end.
  while (fd_ < 0) {
    fd_ = open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0 && errno != EINTR) return Failure(ScanCode::kOpen, errno, "cannot open");
  }
  struct stat s;
  if (fstat(fd_, &s) != 0) return Failure(ScanCode::kOpen, errno, "cannot open");
  if (!S_ISREG(s.st_mode)) return Failure(ScanCode::kOpen, 0, "not a regular file");
  identity_ = layout::IdentityOf(s);
  return {};
}

ScanStatus OpenedFile::ReadHeader() {
  unsigned char header[layout::kHeaderSize];
  std::span<const unsigned char> read;
  if (size() >= layout::kHeaderSize) {
    if (ScanStatus got = Read(header, sizeof header, 0); got.failed()) return got;
    read = header;
  }
  return CheckHeader(name_, size(), read, geometry_);
}

ScanStatus OpenedFile::Read(unsigned char* to, std::size_t count, std::uint64_t offset) {
  const layout::FullRead read = ReadAt(options_, fd_, to, count, offset);
  bytesRead_.value.fetch_add(read.got, std::memory_order_relaxed);
  const std::uint64_t at = offset + read.got;
  if (read.error != 0) return Failure(ScanCode::kRead, read.error, "read error at offset " + std::to_string(at));
  if (read.got < count) {
    return Failure(ScanCode::kChanged, 0,
                   "ends at offset " + std::to_string(at) + ", short of its size when opened: truncated under the scan");
  }
  return {};
}

ScanStatus OpenedFile::CheckDescriptor() const {
  layout::FileIdentity now;
  if (const int error = layout::ReadIdentity(fd_, now); error != 0) {
    return Failure(ScanCode::kRead, error, "cannot check the file");
  }
  if (now != identity_ && now.size == identity_.size) {
    return Failure(ScanCode::kChanged, 0, "rewritten under the scan");
  }
  if (now != identity_) {
    return Failure(ScanCode::kChanged, 0,
                   "changed under the scan (" + std::to_string(identity_.size) + " bytes when opened, " +
                       std::to_string(now.size) + " now)");
  }
  return {};
}

ScanStatus OpenedFile::CheckIdentity() const {
  if (ScanStatus same = CheckDescriptor(); same.failed()) return same;
  struct stat s;
  if (stat(name_.c_str(), &s) != 0 || !layout::IdentityOf(s).SameFileAs(identity_)) {
    return Failure(ScanCode::kChanged, 0, "replaced or removed under the scan");
  }
  return {};
}

// The serial part of the scan, on the calling thread: the chunk in memory
// (windows in buffer[0, n), bytes valid to `end`), its matches a bit a
// window in `marks`, which the session gives out, and where the next chunk
// begins. Reads grow from the first chunk's size to `largest`.
struct SerialReader {
  // Made once, at the largest size: the calling thread's slices fit too.
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t largest = 0;   // whole windows
  std::size_t nextSize = 0;  // of the next read, whole windows
  std::uint64_t offset = 0;  // of buffer[0]
  std::uint64_t window = 0;  // windows before buffer[0], from the first
  std::size_t n = 0, end = 0;
  std::vector<std::uint64_t> marks;
  bool lastRecord = false;  // the chunk reached the last record number

  // Past the chunk in memory, to the next one's start.
  void MoveOn(std::size_t R) {
    offset += n;
    window += n / R;
    n = 0;
  }
};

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

}  // namespace

class ScanSession::Impl {
 public:
  // Scans the file open as `fd` (through a duplicate) or, without one, the
  // file it opens by name.
  // `cancelled` is the session's flag, which Cancel sets.
  Impl(std::optional<int> fd, std::string_view fileName, std::span<const std::string_view> strings,
       ScanMode mode, std::uint32_t startRecord, ScanOptions options, std::atomic<bool>& cancelled);
  ~Impl();

  // The next record, or 0 when the scan stopped; the other matches of the
  // chunk or slice it comes from go to `pending`, for the session to give out.
  std::uint32_t Next(PendingMatches& pending);
  // The matches in `pending` and those after them, to the end.
  std::uint64_t Count(PendingMatches& pending);
  void Cancel();
  bool SetThreads(unsigned wanted);
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;
  std::uint64_t bytesRead() const { return file_.bytesRead(); }

  ScanStatus status_;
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

  // Keeps the first failure as the session's status; false.
  bool Fail(const ScanStatus& failure) { return KeepFirstEnding(status_, failure); }
  bool Fail(ScanCode code, std::string_view what) { return Fail(file_.Failure(code, 0, what)); }
  bool End(ScanCode code) { return KeepFirstEnding(status_, {code, 0, {}}); }
  void PlanReads();
  void ChooseThreads(unsigned wanted);
  bool ReadNextChunk();
  // The run's matches in `marks`, as every scan marks them (window_runs.h).
  bool MarkRun(const unsigned char* data, std::size_t n, std::size_t end, std::uint64_t firstRecord,
               std::vector<std::uint64_t>& marks) const {
    return searchkit::MarkRun(query_, data, n, end, SlotLength(), firstRecord, marks);
  }
  Clock::time_point Now() const { return options_.now ? options_.now() : Clock::now(); }
  void Clocked() { seconds_ = std::chrono::duration<double>(Now() - started_).count(); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  std::uint32_t NextSerial(PendingMatches& pending);
  std::uint32_t NextParallel(PendingMatches& pending);
  std::uint32_t HandOut(Slot& slot, PendingMatches& pending);
  std::uint64_t CountParallel();
  // The slice being delivered once it is done, this thread scanning slices
  // meanwhile; none once the scan is cancelled, which then ends it (and
  // lets go of the lock).
  Slot* AwaitDelivering(std::unique_lock<std::mutex>& lock);
  std::uint32_t EndParallel();
  void StartParallel();
  // Scans one slice if one may start; false when none may.
  bool ScanASlice(unsigned char* buffer, std::unique_lock<std::mutex>& lock);
  void Scan(std::uint64_t slice, unsigned char* buffer, Slot& slot);
  void Help();
  void CallHelpers(std::unique_lock<std::mutex>& lock);

  // Counts the session among the pool's open scans, from before any job
  // can start for it to after the last one has let go: made before, and
  // ended after, every member a job uses.
  struct OpenScan {
    OpenScan() { ScanOpened(); }
    ~OpenScan() { ScanClosed(); }
    OpenScan(const OpenScan&) = delete;
    OpenScan& operator=(const OpenScan&) = delete;
  } openScan_;

  // What the scan is for, fixed at the start.
  ScanOptions options_;
  std::string strings_[kMaxStrings];
  unsigned char fold_ = 0;
  std::uint32_t startRecord_ = 0;
  unsigned threads_ = 0;  // 0 until chosen
  std::atomic<bool>& cancelled_;

  OpenedFile file_;
  // The file's slot length; 0 until its header is read.
  std::size_t SlotLength() const { return file_.geometry().slotLength; }
  std::uint64_t firstWindowOffset_ = 0;  // of record startRecord + 1
  Query query_;
  bool prepared_ = false;
  bool clockStarted_ = false;
  Clock::time_point started_;

  SerialReader serial_;
  // The parallel part, once it began: the serial part's position then is
  // plan_'s slice 0.
  bool parallel_ = false;
  SlicePlan plan_;
  SliceRing ring_;
};

ScanSession::Impl::Impl(std::optional<int> fd, std::string_view fileName,
                        std::span<const std::string_view> strings, ScanMode mode,
                        std::uint32_t startRecord, ScanOptions options, std::atomic<bool>& cancelled)
    : options_(std::move(options)), startRecord_(startRecord), cancelled_(cancelled), file_(fileName, options_) {
  fold_ = mode == ScanMode::kFolded ? 0x20 : 0;
  if (const ScanStatus checked = CheckStrings(fileName, strings, strings_); checked.failed()) {
    Fail(checked);
    return;
  }
  // PATH_MAX counts the terminating zero; a name cut short could open
  // another file, and one with a zero byte in it would be cut by the system.
  const std::string& name = file_.name();
  if (name.empty() || name.size() > PATH_MAX - 1 || name.find('\0') != std::string::npos) {
    Fail(ScanCode::kArgument, "the file name is empty, too long or holds a zero byte");
    return;
  }
  if (const ScanStatus opened = file_.Open(fd); opened.failed()) {
    Fail(opened);
    return;
  }
  if (const ScanStatus header = file_.ReadHeader(); header.failed()) {
    Fail(header);
    return;
  }
  PlanReads();
}

ScanSession::Impl::~Impl() {
  // Pool jobs may still be scanning slices of this session: stop them and
  // wait until the last one has let go.
  std::unique_lock lock(ring_.mutex);
  cancelled_.store(true, std::memory_order_relaxed);
  ring_.slotFreed.notify_all();
  ring_.changed.wait(lock, [this] { return ring_.helpers == 0; });
}

void ScanSession::Impl::Cancel() {
  {
    std::lock_guard lock(ring_.mutex);
    cancelled_.store(true, std::memory_order_relaxed);
  }
  ring_.changed.notify_all();
  ring_.slotFreed.notify_all();
}

// The scan's start and its reads' sizes, from the file's geometry.
void ScanSession::Impl::PlanReads() {
  const layout::Geometry& geometry = file_.geometry();
  // In 64 bits: a file over 4 GiB is scanned from the right record.
  firstWindowOffset_ = geometry.RecordOffset(1) + std::uint64_t{startRecord_} * SlotLength();
  serial_.largest = geometry.WholeWindowBytes(options_.chunkBytes != 0 ? options_.chunkBytes : kLargestChunk);
  serial_.nextSize = std::min(serial_.largest, geometry.WholeWindowBytes(kFirstChunk));
  serial_.offset = firstWindowOffset_;
}

void ScanSession::Impl::ChooseThreads(unsigned wanted) {
  if (SlotLength() == 0) {  // no header read: nothing to scan
    threads_ = 1;
    return;
  }
  const std::uint64_t size = file_.size();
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

bool ScanSession::Impl::ReadNextChunk() {
  if (Cancelled()) return End(ScanCode::kCancelled);
  // The first read follows the open, whose identity is the one to keep.
  if (prepared_) {
    if (const ScanStatus same = file_.CheckIdentity(); same.failed()) return Fail(same);
  }
  const std::uint64_t size = file_.size();
  if (serial_.offset >= size) return End(ScanCode::kEndOfFile);
  const std::size_t windows =
      static_cast<std::size_t>(std::min<std::uint64_t>(serial_.nextSize, size - serial_.offset));
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(windows + kOverlap, size - serial_.offset));
  if (!serial_.buffer) {
    serial_.buffer.reset(new (std::nothrow) unsigned char[serial_.largest + kOverlap]);
    if (!serial_.buffer) {
      return Fail(ScanCode::kMemory,
                  "no memory for a buffer of " + std::to_string(serial_.largest + kOverlap) + " bytes");
    }
  }
  if (const ScanStatus read = file_.Read(serial_.buffer.get(), count, serial_.offset); read.failed()) {
    return Fail(read);
  }
  if (!prepared_) {
    query_ = PrepareQuery(strings_, fold_, serial_.buffer.get(), std::min(count, kSampleBytes));
    prepared_ = true;
  }
  serial_.n = windows;
  serial_.end = count;
  serial_.nextSize = std::min(serial_.largest, serial_.nextSize * 2);
  return true;
}

ScanStatus ScanSession::Impl::ReadRecord(std::uint32_t number,
                                         std::span<char, layout::kRecordLength> fields) const {
  if (SlotLength() == 0) return status_;  // never opened: the reason it was not
  if (number == 0 || file_.geometry().RecordOffset(number) >= file_.size()) {
    return file_.Failure(ScanCode::kArgument, 0, "has no record " + std::to_string(number));
  }
  const std::uint64_t offset = file_.geometry().RecordOffset(number);
  if (const ScanStatus same = file_.CheckDescriptor(); same.failed()) return same;
  const layout::FullRead read = file_.ReadUpTo(fields.data(), fields.size(), offset);
  if (read.error != 0) {
    return file_.Failure(ScanCode::kRead, read.error, "cannot read record " + std::to_string(number));
  }
  // A last record another writer's file cuts short shows what there is.
  std::fill(fields.begin() + static_cast<std::ptrdiff_t>(read.got), fields.end(), ' ');
  return {};
}

std::uint32_t ScanSession::Impl::Next(PendingMatches& pending) {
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
  return parallel_ ? NextParallel(pending) : NextSerial(pending);
}

// Called when the session has given every match of the chunk in memory.
std::uint32_t ScanSession::Impl::NextSerial(PendingMatches& pending) {
  while (!serial_.lastRecord) {
    serial_.MoveOn(SlotLength());
    if (prepared_ &&
        serial_.offset - firstWindowOffset_ >= (options_.soloBytes != 0 ? options_.soloBytes : kSoloBytes) &&
        Threads() > 1) {
      StartParallel();
      if (parallel_) return NextParallel(pending);
    }
    const bool read = ReadNextChunk();
    Clocked();
    if (!read) return 0;
    const std::uint64_t firstRecord = std::uint64_t{startRecord_} + 1 + serial_.window;
    serial_.lastRecord = MarkRun(serial_.buffer.get(), serial_.n, serial_.end, firstRecord, serial_.marks);
    pending.Start(serial_.marks.data(), serial_.marks.size(), firstRecord);
    if (const std::uint32_t record = pending.Take(); record != 0) return record;
  }
  End(ScanCode::kEndOfFile);
  Clocked();
  return 0;
}

// The serial part's chunks are counted as Next reads them, a chunk a
// call; the parallel part's slices by their threads' counts.
std::uint64_t ScanSession::Impl::Count(PendingMatches& pending) {
  // A cancelled scan gives none, not even those found before the cancel.
  std::uint64_t count = Cancelled() ? 0 : pending.TakeAll();
  pending = PendingMatches{};
  while (!parallel_) {
    if (Next(pending) == 0) return count;
    count += 1 + pending.TakeAll();
  }
  return status_.code == ScanCode::kNone ? count + CountParallel() : count;
}

// As NextParallel, but adding each done slice's count instead of handing
// out its matches; the slice being delivered, if handed out already, is
// in the count of the pending matches.
std::uint64_t ScanSession::Impl::CountParallel() {
  std::uint64_t count = 0;
  std::unique_lock lock(ring_.mutex);
  // Every match is wanted: no slice need wait for one to be given out.
  ring_.callerListsAll = true;
  CallHelpers(lock);
  while (ring_.delivering < plan_.count) {
    Slot* const delivering = AwaitDelivering(lock);
    if (!delivering) return count;
    Slot& slot = *delivering;
    if (!ring_.deliveringHandedOut) count += slot.matches;
    if (slot.status.failed()) {
      lock.unlock();
      Fail(slot.status);
      Clocked();
      return count;
    }
    if (slot.lastRecord) break;
    ring_.MoveOn();
    ring_.slotFreed.notify_one();
    CallHelpers(lock);
  }
  lock.unlock();
  EndParallel();
  return count;
}

void ScanSession::Impl::StartParallel() {
  const std::uint64_t size = file_.size();
  if (serial_.offset >= size) return;  // nothing left to share
  const std::size_t budget = options_.chunkBytes != 0
                                 ? options_.chunkBytes
                                 : std::clamp(kBufferBudget / threads_, kSmallestSlice, kLargestChunk);
  plan_.bytes = std::min(serial_.largest, file_.geometry().WholeWindowBytes(budget));
  plan_.offset = serial_.offset;
  plan_.window = serial_.window;
  plan_.count = (size - plan_.offset + plan_.bytes - 1) / plan_.bytes;
  try {
    // Slots are small (a bit a window): many of them let the threads run
    // far ahead of a slice whose thread the system has put aside.
    ring_.slots.resize(std::max<std::size_t>(64, std::size_t{16} * threads_));
  } catch (const std::bad_alloc&) {
    return;  // on alone
  }
  parallel_ = true;
  std::unique_lock lock(ring_.mutex);
  CallHelpers(lock);
}

// How many slices after the earliest one with matches may start: enough to
// keep every thread busy while Next gives those matches, no more, so that a
// match found early stops the scan of the file after it.
void ScanSession::Impl::CallHelpers(std::unique_lock<std::mutex>& lock) {
  (void)lock;
  while (ring_.helpers + 1 < threads_ && ring_.nextToStart < plan_.count && !Cancelled()) {
    ++ring_.helpers;
    if (!RunOnPool([this] { Help(); }, threads_ - 1)) {
      --ring_.helpers;
      break;
    }
  }
}

void ScanSession::Impl::Help() {
  unsigned char* buffer = ThreadBuffer(plan_.bytes + kOverlap);
  std::unique_lock lock(ring_.mutex);
  // With the ring full, a while for Next to free a slot before letting the
  // pool thread go: a job called anew for each slice costs a wake-up.
  while (buffer != nullptr &&
         (ScanASlice(buffer, lock) ||
          (ring_.slotFreed.wait_for(lock, kLinger) != std::cv_status::timeout && !Cancelled()) ||
          ScanASlice(buffer, lock))) {
  }
  --ring_.helpers;
  // Under the lock: once it is let go the session may be gone.
  ring_.changed.notify_all();
}

bool ScanSession::Impl::ScanASlice(unsigned char* buffer, std::unique_lock<std::mutex>& lock) {
  if (Cancelled() || ring_.nextToStart >= ring_.StartLimit(plan_.count, threads_)) return false;
  const std::uint64_t slice = ring_.nextToStart++;
  Slot& slot = ring_.SlotOf(slice);
  slot.state = Slot::State::kRunning;
  lock.unlock();
  Scan(slice, buffer, slot);
  lock.lock();
  ring_.Done(slice, slot);
  ring_.changed.notify_all();
  return true;
}

// Runs without the lock: the slot is this thread's until it is marked done.
void ScanSession::Impl::Scan(std::uint64_t slice, unsigned char* buffer, Slot& slot) {
  slot.matches = 0;
  slot.lastRecord = false;
  slot.status = file_.CheckIdentity();
  if (slot.status.failed()) return;
  const std::uint64_t size = file_.size();
  const std::uint64_t offset = plan_.OffsetOf(slice);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(plan_.bytes, size - offset));
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(n + kOverlap, size - offset));
  slot.status = file_.Read(buffer, end, offset);
  if (slot.status.failed()) return;
  slot.firstRecord = std::uint64_t{startRecord_} + 1 + plan_.WindowOf(slice, SlotLength());
  try {
    slot.lastRecord = MarkRun(buffer, n, end, slot.firstRecord, slot.matched);
  } catch (const std::bad_alloc&) {
    slot.status = file_.Failure(ScanCode::kMemory, 0, "no memory for the matches of a slice");
    return;
  }
  for (const std::uint64_t word : slot.matched) slot.matches += static_cast<std::uint64_t>(std::popcount(word));
}

Slot* ScanSession::Impl::AwaitDelivering(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    Slot& slot = ring_.SlotOf(ring_.delivering);
    if (slot.state == Slot::State::kDone) return &slot;
    if (Cancelled()) {
      lock.unlock();
      End(ScanCode::kCancelled);
      Clocked();
      return nullptr;
    }
    // While the slice wanted is not done, this thread scans one too: the
    // wanted one if it has not started.
    if (!ScanASlice(serial_.buffer.get(), lock)) ring_.changed.wait(lock);
  }
}

// The slices in order: give the matches of the one being delivered, then
// stop at its failure or the last record, or move on to the next; while it
// is not done, help scan or wait.
std::uint32_t ScanSession::Impl::NextParallel(PendingMatches& pending) {
  std::unique_lock lock(ring_.mutex);
  while (ring_.delivering < plan_.count) {
    Slot* const delivering = AwaitDelivering(lock);
    if (!delivering) return 0;
    Slot& slot = *delivering;
    if (const std::uint32_t record = HandOut(slot, pending); record != 0) return record;
    if (slot.status.failed()) {
      lock.unlock();
      Fail(slot.status);
      Clocked();
      return 0;
    }
    if (slot.lastRecord) break;
    pending = PendingMatches{};
    ring_.MoveOn();
    ring_.slotFreed.notify_one();
    CallHelpers(lock);
  }
  lock.unlock();
  return EndParallel();
}

// The first match of a done slice, its others into `pending`, unless they
// were handed out before; 0 when there are none to hand.
std::uint32_t ScanSession::Impl::HandOut(Slot& slot, PendingMatches& pending) {
  if (ring_.deliveringHandedOut || slot.matches == 0) return 0;
  ring_.deliveringHandedOut = true;
  pending.Start(slot.matched.data(), slot.matched.size(), slot.firstRecord);
  return pending.Take();
}

// Every slice delivered: the end, but only of the file as it was opened.
std::uint32_t ScanSession::Impl::EndParallel() {
  if (const ScanStatus same = file_.CheckIdentity(); same.failed()) {
    Fail(same);
  } else {
    End(ScanCode::kEndOfFile);
  }
  Clocked();
  return 0;
}

ScanSession::ScanSession(std::string_view fileName, std::span<const std::string_view> strings,
                         ScanMode mode, std::uint32_t startRecord, ScanOptions options)
    : impl_(ImplOrNone<Impl>(std::nullopt, fileName, strings, mode, startRecord, std::move(options), cancelled_)) {}

ScanSession::ScanSession(int fd, std::string_view fileName, std::span<const std::string_view> strings,
                         ScanMode mode, std::uint32_t startRecord, ScanOptions options)
    : impl_(ImplOrNone<Impl>(fd, fileName, strings, mode, startRecord, std::move(options), cancelled_)) {}

ScanSession::~ScanSession() = default;

std::uint32_t ScanSession::NextRecord() {
  if (!impl_) return 0;
  try {
    return impl_->Next(pending_);
  } catch (const std::bad_alloc&) {
    KeepFirstEnding(impl_->status_, NoMemoryToGoOn());
    return 0;
  }
}

std::uint64_t ScanSession::Count() {
  if (!impl_) return 0;
  try {
    return impl_->Count(pending_);
  } catch (const std::bad_alloc&) {
    KeepFirstEnding(impl_->status_, NoMemoryToGoOn());
    return 0;
  }
}

const ScanStatus& ScanSession::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a scan session"};
  return impl_ ? impl_->status_ : kNoMemory;
}

std::uint64_t ScanSession::bytesRead() const { return impl_ ? impl_->bytesRead() : 0; }

double ScanSession::seconds() const { return impl_ ? impl_->seconds_ : 0; }

unsigned ScanSession::threads() const { return impl_ ? impl_->Threads() : 1; }

bool ScanSession::SetThreads(unsigned threads) { return impl_ && impl_->SetThreads(threads); }

ScanStatus ScanSession::ReadRecord(std::uint32_t number,
                                   std::span<char, layout::kRecordLength> fields) const {
  return impl_ ? impl_->ReadRecord(number, fields) : status();
}

void ScanSession::Cancel() {
  if (impl_) {
    impl_->Cancel();
  } else {
    cancelled_.store(true, std::memory_order_relaxed);
  }
}

}  // namespace fleetscan::searchkit
