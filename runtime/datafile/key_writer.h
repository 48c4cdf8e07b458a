// Writes the key DEM:BY_CODE of a build in memory that does not grow with
// the number of records: entries are gathered in a chunk of bounded size,
// each full chunk is sorted and set aside in a run file beside the build,
// and the key is written by merging the runs. Entries may also come as
// runs already sorted (made on other threads); a chunk of those is merged
// rather than sorted. A build of up to one chunk never touches a run file.
// Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_KEY_WRITER_H_
#define FLEETSCAN_RUNTIME_DATAFILE_KEY_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/format.h"
#include "runtime/datafile/io.h"
#include "runtime/datafile/system_calls.h"

namespace fleetscan::rt::datafile {

class KeyWriter {
 public:
  // Entries held in memory at once: 2^21 of 8 bytes (16 MiB), and as much
  // again while a chunk is sorted. The merge reads the runs through
  // buffers of at most kMergeBytes in all.
  static constexpr std::size_t kChunkEntries = std::size_t{1} << 21;
  static constexpr std::size_t kMergeBytes = std::size_t{32} << 20;

  // The runs begin this far into their file: its head stays the mark of a
  // build's temporary, so that a killed build's runs are known for ours.
  static constexpr std::uint64_t kRunsOffset = kTemporarySignature.size();

  // `makeRunFile` is called once, when the first chunk is full; it gives
  // the descriptor of a file the runs may go to from kRunsOffset on. Every
  // failure is said in `context` (the run file's too, by its code), out
  // of memory as OutOfMemory of the context's file.
  // `chunkEntries` is for tests that want runs from few records.
  KeyWriter(SystemCalls& system, const ErrorContext& context,
            std::function<StatusOr<int>()> makeRunFile, std::size_t chunkEntries = kChunkEntries);

  // The entry of record `number` with `code`; numbers must come in
  // increasing order.
  Status Add(const char (&code)[layout::kCodeWidth], std::uint32_t number);

  // The `count` entries at `entries`, sorted in the key's order (as
  // SortKeyEntries leaves them), of records numbered above every record
  // added before.
  Status AddSortedRun(const std::uint64_t* entries, std::size_t count);

  // Writes the whole key of `header` (header, sorted entries, checksum) to
  // `fd` from offset 0. `system` must take calls from a second thread
  // meanwhile (see SerializedCalls).
  Status WriteTo(int fd, const Header& header);

 private:
  Status SpillChunk();
  Status MergeRunsTo(AppendBuffer& out, std::uint32_t& crc);
  // Makes the entries added one by one since the last sorted run a sorted
  // run of their own.
  void SortTail();

  SystemCalls* system_;
  ErrorContext context_;
  std::function<StatusOr<int>()> makeRunFile_;
  std::size_t chunkEntries_;
  int runFd_ = -1;  // owned by the build, not by this object
  std::vector<std::uint64_t> chunk_;
  std::vector<std::uint64_t> scratch_;  // the sort's, kept from one spill to the next
  std::vector<std::uint64_t> runEnds_;  // entry count at the end of each run
  // Where each sorted run in chunk_ ends; entries after the last one came
  // one by one, unsorted. Empty: chunk_ is unsorted as a whole.
  std::vector<std::size_t> sortedEnds_;
};

// Sorts entries that arrived in increasing record order by code, keeping
// that order among equal codes (a stable radix sort on the code's 4 bytes),
// which is the key's order. `scratch` is resized to match.
void SortKeyEntries(std::vector<std::uint64_t>& entries, std::vector<std::uint64_t>& scratch);

// The same order for the `count` entries at `entries`, of at most 2^32
// entries in all, through `scratch` of as many: for a run of a few
// thousand, where 8-bit digits cost less than SortKeyEntries' 16-bit ones.
void SortKeyRun(std::uint64_t* entries, std::uint64_t* scratch, std::size_t count);

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_KEY_WRITER_H_
