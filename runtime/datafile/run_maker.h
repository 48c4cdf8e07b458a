// Makes the records of a build in runs on several threads and hands the
// runs, in record order, to the thread that asked for them: each run with
// its key entries sorted and the CRC of its codes, so that the thread
// that adds them to the file only writes and merges. Memory is a fixed
// number of runs, taken when the maker starts. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_RUN_MAKER_H_
#define FLEETSCAN_RUNTIME_DATAFILE_RUN_MAKER_H_

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/datafile/background_writer.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::rt::datafile {

class RunMaker final : public BackgroundWriter::BlockDone {
 public:
  // A run made, as Next hands it out.
  struct Run {
    RecordRun records;                // filled by the caller's FillRun
    const std::uint64_t* entries;     // their key entries, sorted (SortKeyRun)
    std::uint32_t codesCrc;           // Crc32 of their codes in record order
  };

  // At most this many runs exist at once, and this many threads make
  // them, whatever the threads asked for.
  static constexpr std::size_t kMostRuns = 32;
  static constexpr unsigned kMostThreads = 24;

  // The bytes of the runs a maker of `threads` threads holds.
  static std::size_t MemoryFor(unsigned threads);

  // The threads a maker is given for `threads` (0: one per core this
  // process may run on): at least 1, at most kMostThreads.
  static unsigned ThreadsFor(unsigned threads);

  // The runs that exist at once for `threads` threads.
  static std::size_t SlotsFor(unsigned threads);

  // Starts making `count` records numbered from `first` on, in runs of
  // kRunRecords (the last one shorter), by `fill` on ThreadsFor(threads)
  // threads. `fill` must outlive the maker. Throws std::bad_alloc when the
  // runs' memory cannot be had.
  RunMaker(std::uint32_t first, std::uint32_t count, unsigned threads, const FillRun& fill);
  // Stops the threads after the runs they are making.
  ~RunMaker();
  RunMaker(const RunMaker&) = delete;
  RunMaker& operator=(const RunMaker&) = delete;

  // The next run in order, once made; null after the last one. Its memory
  // stays valid until Release.
  const Run* Next();

  // `run`, handed out by Next, is no longer needed; any thread may call.
  void Release(const Run& run) { Written(run.records.index); }

  // The run of index `tag` is written: its memory may take another.
  void Written(std::uint64_t tag) override;


 private:
  struct Slot {
    Run run{};
    std::unique_ptr<DemRecord[]> records;
    std::unique_ptr<std::uint64_t[]> entries;
    bool free = true;    // no run of it is being made, waiting or in use
    // The run it may take next: runs take the slots in turn, so that a run
    // never takes the slot before the run that comes before it there.
    std::uint32_t turn = 0;
    bool ready = false;  // run.records.index is made and not yet handed out
    // Its own, so that a release wakes the one thread that waits for it.
    std::condition_variable freed;
  };

  static void* Start(void* maker);
  void Work();  // a thread's loop
  void Make(Slot& slot, std::uint32_t index);

  std::uint32_t first_;
  std::uint32_t count_;
  std::uint32_t runs_;
  const FillRun& fill_;
  std::unique_ptr<Slot[]> slots_;
  std::size_t slotCount_ = 0;

  std::mutex mutex_;
  std::condition_variable made_;  // a slot became ready
  std::uint32_t nextToMake_ = 0;
  std::uint32_t nextToHand_ = 0;
  bool stop_ = false;
  std::vector<pthread_t> threads_;
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_RUN_MAKER_H_
