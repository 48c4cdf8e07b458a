#include "runtime/datafile/run_maker.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "runtime/datafile/build_thread.h"
#include "runtime/datafile/crc32.h"
#include "runtime/datafile/format.h"
#include "runtime/datafile/key_writer.h"

namespace fleetscan::rt::datafile {
namespace {

// A run's entries and the sort's scratch, side by side in one block.
constexpr std::size_t kEntriesPerSlot = 2 * kRunRecords;

unsigned UsableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

std::size_t RunMaker::MemoryFor(unsigned threads) {
  const std::size_t slots = SlotsFor(ThreadsFor(threads));
  return slots * (kRunRecords * sizeof(DemRecord) + kEntriesPerSlot * sizeof(std::uint64_t));
}

unsigned RunMaker::ThreadsFor(unsigned threads) {
  if (threads == 0) threads = UsableCores();
  return std::clamp<unsigned>(threads, 1, kMostThreads);
}

std::size_t RunMaker::SlotsFor(unsigned threads) {
  // Twice the threads and some: a thread that the system holds back for a
  // while, with the run the writer waits for, holds back nobody else until
  // the others have filled every run.
  return std::min<std::size_t>(kMostRuns, 2 * std::size_t{threads} + 8);
}

RunMaker::RunMaker(std::uint32_t first, std::uint32_t count, unsigned threads, const FillRun& fill)
    : first_(first),
      count_(count),
      runs_(static_cast<std::uint32_t>((std::uint64_t{count} + kRunRecords - 1) / kRunRecords)),
      fill_(fill) {
  const unsigned wanted = ThreadsFor(threads);
  // Enough runs that every thread has one to make while the writer has
  // the ones made before; never more than there are to make.
  const std::size_t slots = std::min<std::size_t>(SlotsFor(wanted), std::max(runs_, 1u));
  slots_ = std::make_unique<Slot[]>(slots);
  slotCount_ = slots;
  for (std::size_t i = 0; i < slotCount_; ++i) slots_[i].turn = static_cast<std::uint32_t>(i);
  for (Slot& slot : std::span(slots_.get(), slotCount_)) {
    slot.records = std::make_unique_for_overwrite<DemRecord[]>(kRunRecords);
    slot.entries = std::make_unique_for_overwrite<std::uint64_t[]>(kEntriesPerSlot);
  }
  const unsigned started = std::min<unsigned>(wanted, runs_);
  threads_.reserve(started);
  for (unsigned i = 0; i < started; ++i) {
    pthread_t thread;
    if (!StartBuildThread(thread, &RunMaker::Start, this)) break;
    threads_.push_back(thread);
  }
}

RunMaker::~RunMaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  for (Slot& slot : std::span(slots_.get(), slotCount_)) slot.freed.notify_all();
  for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void* RunMaker::Start(void* maker) {
  static_cast<RunMaker*>(maker)->Work();
  return nullptr;
}

void RunMaker::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_ && nextToMake_ < runs_) {
    const std::uint32_t index = nextToMake_++;
    // The slot of this run held the run as many places before it.
    Slot& slot = slots_[index % slotCount_];
    slot.freed.wait(lock, [&] { return (slot.free && slot.turn == index) || stop_; });
    if (stop_) return;
    slot.free = false;
    lock.unlock();
    Make(slot, index);
    lock.lock();
    slot.ready = true;
    made_.notify_one();  // the one thread that takes the runs
  }
}

void RunMaker::Make(Slot& slot, std::uint32_t index) {
  const std::uint32_t offset = index * static_cast<std::uint32_t>(kRunRecords);
  const auto count = static_cast<std::size_t>(std::min<std::uint32_t>(kRunRecords, count_ - offset));
  RecordRun& records = slot.run.records;
  records = {.index = index, .first = first_ + offset, .records = slot.records.get(), .count = count};
  fill_(records);
  std::uint64_t* entries = slot.entries.get();
  std::uint64_t* scratch = entries + kRunRecords;
  for (std::size_t i = 0; i < count; ++i) {
    entries[i] = KeyEntry(records.records[i].CODE, records.first + static_cast<std::uint32_t>(i));
  }
  // The codes in record order, gathered in the scratch before the sort
  // needs it.
  auto* codes = reinterpret_cast<char*>(scratch);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(codes + i * layout::kCodeWidth, records.records[i].CODE, layout::kCodeWidth);
  }
  slot.run.codesCrc = Crc32(0, codes, count * layout::kCodeWidth);
  SortKeyRun(entries, scratch, count);
  slot.run.entries = entries;
}

const RunMaker::Run* RunMaker::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (nextToHand_ == runs_) return nullptr;
  Slot& slot = slots_[nextToHand_ % slotCount_];
  if (threads_.empty()) {
    // No thread: made here, one run at a time.
    slot.freed.wait(lock, [&] { return slot.free && slot.turn == nextToHand_; });
    slot.free = false;
    lock.unlock();
    Make(slot, nextToHand_);
    lock.lock();
  } else {
    made_.wait(lock, [&] { return slot.ready && slot.run.records.index == nextToHand_; });
  }
  slot.ready = false;
  ++nextToHand_;
  return &slot.run;
}

void RunMaker::Written(std::uint64_t tag) {
  const auto index = static_cast<std::uint32_t>(tag);
  Slot& slot = slots_[index % slotCount_];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.free = true;
    slot.turn = index + static_cast<std::uint32_t>(slotCount_);
  }
  slot.freed.notify_all();
}

}  // namespace fleetscan::rt::datafile
