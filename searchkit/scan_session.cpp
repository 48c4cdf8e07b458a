#include "searchkit/scan_session.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "layout/layout.h"
#include "searchkit/impl_or_none.h"
#include "searchkit/opened_file.h"
#include "searchkit/scan_checks.h"
#include "searchkit/scan_core.h"
#include "searchkit/slice_ring.h"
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

unsigned CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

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
  // Up to `capacity` next matches into `records`, the first from
  // `pending`, each with its field data into `fields` unless that is null;
  // how many. Fewer only once the scan has stopped.
  std::size_t NextRecords(PendingMatches& pending, std::uint32_t* records, char (*fields)[layout::kRecordLength],
                          std::size_t capacity);
  // The matches in `pending` and those after them, to the end.
  std::uint64_t Count(PendingMatches& pending);
  void Cancel();
  bool SetThreads(unsigned wanted);
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;
  std::uint64_t bytesRead() const { return file_.bytesRead(); }
  std::uint64_t RecordCount() const { return SlotLength() == 0 ? 0 : file_.geometry().RecordsIn(file_.size()); }

  // Counts the session among the pool's open scans, from before any job
  // can start for it to after the last one has let go: made before, and
  // ended after, every member a job uses.
  struct OpenScan {
    OpenScan() { ScanOpened(); }
    ~OpenScan() { ScanClosed(); }
    OpenScan(const OpenScan&) = delete;
    OpenScan& operator=(const OpenScan&) = delete;
  } openScan_;

  // The serial scan, which holds the status and the clock.
  ScanCore core_;

  // The threads the scan runs on, chosen on first need: a scan that ends
  // in its first few megabytes (a search window's first nine) never asks
  // the system for its cores.
  unsigned Threads() {
    if (threads_ == 0) ChooseThreads(options_.threads);
    return threads_;
  }

 private:
  bool Fail(const ScanStatus& failure) { return core_.Fail(failure); }
  bool End(ScanCode code) { return core_.End(code); }
  bool Cancelled() const { return core_.Cancelled(); }
  void Clocked() { core_.Clocked(); }
  void ChooseThreads(unsigned wanted);
  // Whether the rest of the file goes to the parallel part now, which then
  // has begun: past the calling thread's first megabytes, with threads.
  bool Share();
  // Copies the field data of `record`, the match last taken from
  // `pending`, into `to`: from the chunk or the slice it was found in, or,
  // for a slice scanned without them (the fields first asked for once the
  // parallel part had begun), read anew. False when that read fails, which
  // ends the scan.
  bool CopyFields(const PendingMatches& pending, std::uint32_t record, char* to);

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
  // The field data of the slot's matches, from the slice's bytes.
  void KeepFields(const unsigned char* buffer, std::size_t end, Slot& slot) const;
  void Help();
  void CallHelpers(std::unique_lock<std::mutex>& lock);


  ScanOptions options_;
  unsigned threads_ = 0;  // 0 until chosen
  std::atomic<bool>& cancelled_;

  OpenedFile file_;
  // The file's slot length; 0 until its header is read.
  std::size_t SlotLength() const { return core_.SlotLength(); }
  std::optional<FileChunks> chunks_;  // once the header is read

  // The matches' fields are handed out: slices keep the fields of their
  // matches. Chosen when the fields are first asked for, if the parallel
  // part has not begun: its ring is then made for them, and its jobs,
  // which read this, have not started.
  bool keepFields_ = false;

  // The parallel part, once it began: the serial part's position then is
  // plan_'s slice 0.
  bool parallel_ = false;
  SlicePlan plan_;
  SliceRing ring_;
};

ScanSession::Impl::Impl(std::optional<int> fd, std::string_view fileName,
                        std::span<const std::string_view> strings, ScanMode mode,
                        std::uint32_t startRecord, ScanOptions options, std::atomic<bool>& cancelled)
    : core_(fileName, strings, mode, startRecord, options.now, cancelled),
      options_(std::move(options)),
      cancelled_(cancelled),
      file_(fileName, options_) {
  if (core_.status().failed()) return;
  // PATH_MAX counts the terminating zero; a name cut short could open
  // another file, and one with a zero byte in it would be cut by the system.
  const std::string& name = file_.name();
  if (name.empty() || name.size() > PATH_MAX - 1 || name.find('\0') != std::string::npos) {
    core_.Fail(ScanCode::kArgument, "the file name is empty, too long or holds a zero byte");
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
  core_.Plan(file_.geometry(), options_.chunkBytes);
  chunks_.emplace(file_, core_.largestRead());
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

void ScanSession::Impl::ChooseThreads(unsigned wanted) {
  if (SlotLength() == 0) {  // no header read: nothing to scan
    threads_ = 1;
    return;
  }
  const std::uint64_t size = file_.size();
  const std::uint64_t first = core_.firstWindowOffset();
  const std::uint64_t rest = size > first ? size - first : 0;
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
  if (core_.clockStarted()) return false;
  options_.threads = wanted;
  threads_ = 0;
  return true;
}

ScanStatus ScanSession::Impl::ReadRecord(std::uint32_t number,
                                         std::span<char, layout::kRecordLength> fields) const {
  if (SlotLength() == 0) return core_.status();  // never opened: the reason it was not
  if (number == 0 || file_.geometry().RecordOffset(number) >= file_.size()) {
    return file_.Failure(ScanCode::kArgument, 0, "has no record " + std::to_string(number));
  }
  const std::uint64_t offset = file_.geometry().RecordOffset(number);
  const reading::FullRead read = file_.ReadUpTo(fields.data(), fields.size(), offset);
  if (read.error != 0) {
    return file_.Failure(ScanCode::kRead, read.error, "cannot read record " + std::to_string(number));
  }
  // After the read: bytes of a rewrite while it ran are refused too.
  if (const ScanStatus same = file_.CheckDescriptor(); same.failed()) return same;
  // A last record another writer's file cuts short shows what there is.
  std::fill(fields.begin() + static_cast<std::ptrdiff_t>(read.got), fields.end(), ' ');
  return {};
}

std::uint32_t ScanSession::Impl::Next(PendingMatches& pending) {
  if (!core_.Begin()) return 0;
  return parallel_ ? NextParallel(pending) : NextSerial(pending);
}

std::size_t ScanSession::Impl::NextRecords(PendingMatches& pending, std::uint32_t* records,
                                           char (*fields)[layout::kRecordLength], std::size_t capacity) {
  if (fields != nullptr && !parallel_) keepFields_ = true;
  std::size_t given = 0;
  while (given < capacity) {
    std::uint32_t record = Cancelled() ? 0 : pending.Take();
    if (record == 0) record = Next(pending);
    if (record == 0) break;
    if (fields != nullptr && !CopyFields(pending, record, fields[given])) break;
    records[given++] = record;
  }
  return given;
}

bool ScanSession::Impl::CopyFields(const PendingMatches& pending, std::uint32_t record, char* to) {
  if (!parallel_) {
    core_.CopyFields(record, to);
    return true;
  }
  const Slot& slot = ring_.SlotOf(ring_.delivering);
  if (!slot.hasFields) {
    const ScanStatus read = ReadRecord(record, std::span<char, layout::kRecordLength>(to, layout::kRecordLength));
    return !read.failed() || Fail(read);
  }
  // The slice's matches are taken in order, its fields kept in that order.
  std::memcpy(to, slot.fields.data() + (pending.taken - 1) * layout::kRecordLength, layout::kRecordLength);
  return true;
}

// Called when the session has given every match of the chunk in memory.
std::uint32_t ScanSession::Impl::NextSerial(PendingMatches& pending) {
  const std::uint32_t record = core_.Next(*chunks_, pending, [this] { return Share(); });
  return record == 0 && parallel_ ? NextParallel(pending) : record;
}

bool ScanSession::Impl::Share() {
  const std::uint64_t solo = options_.soloBytes != 0 ? options_.soloBytes : kSoloBytes;
  if (!core_.prepared() || core_.offset() - core_.firstWindowOffset() < solo || Threads() <= 1) return false;
  StartParallel();
  return parallel_;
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
  return core_.status().code == ScanCode::kNone ? count + CountParallel() : count;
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
  if (core_.offset() >= size) return;  // nothing left to share
  const std::size_t budget = options_.chunkBytes != 0
                                 ? options_.chunkBytes
                                 : std::clamp(kBufferBudget / threads_, kSmallestSlice, kLargestChunk);
  plan_.bytes = std::min(core_.largestRead(), file_.geometry().WholeWindowBytes(budget));
  plan_.offset = core_.offset();
  plan_.window = core_.window();
  plan_.count = (size - plan_.offset + plan_.bytes - 1) / plan_.bytes;
  try {
    // Slots are small (a bit a window): many of them let the threads run
    // far ahead of a slice whose thread the system has put aside.
    // With the fields kept, each holds a slice's worth of them at most:
    // fewer, as many as keep every thread busy.
    ring_.slots.resize(keepFields_ ? std::size_t{2} * threads_ + 2
                                   : std::max<std::size_t>(64, std::size_t{16} * threads_));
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
  slot.hasFields = false;
  slot.status = file_.CheckIdentity();
  if (slot.status.failed()) return;
  const std::uint64_t size = file_.size();
  const std::uint64_t offset = plan_.OffsetOf(slice);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(plan_.bytes, size - offset));
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(n + kOverlap, size - offset));
  slot.status = file_.Read(buffer, end, offset);
  if (slot.status.failed()) return;
  slot.firstRecord = std::uint64_t{core_.startRecord()} + 1 + plan_.WindowOf(slice, SlotLength());
  try {
    slot.lastRecord = core_.MarkRun(buffer, n, end, slot.firstRecord, slot.matched);
    for (const std::uint64_t word : slot.matched) slot.matches += static_cast<std::uint64_t>(std::popcount(word));
    if (keepFields_) KeepFields(buffer, end, slot);
  } catch (const std::bad_alloc&) {
    slot.status = file_.Failure(ScanCode::kMemory, 0, "no memory for the matches of a slice");
  }
}

void ScanSession::Impl::KeepFields(const unsigned char* buffer, std::size_t end, Slot& slot) const {
  slot.fields.resize(static_cast<std::size_t>(slot.matches) * layout::kRecordLength);
  char* to = slot.fields.data();
  for (std::size_t w = 0; w < slot.matched.size(); ++w) {
    for (std::uint64_t bits = slot.matched[w]; bits != 0; bits &= bits - 1) {
      const std::size_t window = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      CopyRecordFields(buffer, end, window * SlotLength(), to);
      to += layout::kRecordLength;
    }
  }
  slot.hasFields = true;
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
    if (!ScanASlice(chunks_->buffer(), lock)) ring_.changed.wait(lock);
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
    impl_->core_.Fail(NoMemoryToGoOn());
    return 0;
  }
}

std::size_t ScanSession::NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength],
                                     std::size_t capacity) {
  if (!impl_) return 0;
  try {
    return impl_->NextRecords(pending_, records, fields, capacity);
  } catch (const std::bad_alloc&) {
    impl_->core_.Fail(NoMemoryToGoOn());
    return 0;
  }
}

std::uint64_t ScanSession::Count() {
  if (!impl_) return 0;
  try {
    return impl_->Count(pending_);
  } catch (const std::bad_alloc&) {
    impl_->core_.Fail(NoMemoryToGoOn());
    return 0;
  }
}

const ScanStatus& ScanSession::status() const {
  static const ScanStatus kNoMemory{ScanCode::kMemory, 0, "no memory for a scan session"};
  return impl_ ? impl_->core_.status() : kNoMemory;
}

std::uint64_t ScanSession::bytesRead() const { return impl_ ? impl_->bytesRead() : 0; }

std::uint64_t ScanSession::RecordCount() const { return impl_ ? impl_->RecordCount() : 0; }

double ScanSession::seconds() const { return impl_ ? impl_->core_.seconds() : 0; }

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
