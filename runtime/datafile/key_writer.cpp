#include "runtime/datafile/key_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <queue>
#include <utility>
#include <vector>

#include "runtime/datafile/background_writer.h"
#include "runtime/datafile/crc32.h"
#include "runtime/datafile/io.h"
#include "layout/little_endian.h"

namespace fleetscan::rt::datafile {
namespace {

// Encodes entries into a block, checksums the block and appends it: one
// CRC call per block instead of one per entry.
class EntryOutput {
 public:
  EntryOutput(AppendBuffer& out, std::uint32_t& crc) : out_(out), crc_(crc) {}

  // Puts the `count` entries at `first`, in order.
  Status PutAll(const std::uint64_t* first, std::size_t count) {
    while (count > 0) {
      const std::size_t room = (block_.size() - used_) / kKeyEntrySize;
      const std::size_t part = std::min(room, count);
      unsigned char* out = block_.data() + used_;
      for (std::size_t i = 0; i < part; ++i) {
        const auto bytes = EncodeKeyEntry(first[i]);
        std::memcpy(out + i * kKeyEntrySize, bytes.data(), kKeyEntrySize);
      }
      used_ += part * kKeyEntrySize;
      first += part;
      count -= part;
      if (used_ == block_.size()) {
        if (Status e = Flush(); !e.ok()) return e;
      }
    }
    return Status::Ok();
  }
  Status Flush() {
    crc_ = Crc32(crc_, block_.data(), used_);
    Status appended = out_.Append(block_.data(), used_);
    used_ = 0;
    return appended;
  }

 private:
  AppendBuffer& out_;
  std::uint32_t& crc_;
  std::array<unsigned char, 8192 * kKeyEntrySize> block_;
  std::size_t used_ = 0;
};

// A sorted run being merged: its entries at hand, [at, end).
struct MergeCursor {
  const std::uint64_t* at = nullptr;
  const std::uint64_t* end = nullptr;
};

// The key's one k-way merge: merges `runs` (each sorted in the key's
// order), calling `out(first, count)` with stretches of consecutive output
// entries, in order. When a run's entries at hand are used up,
// `refill(i, run)` moves run i on to its next ones, or leaves it empty at
// its end. Runs hold consecutive records, so one run's entries of a code
// come in long stretches: each is passed on whole, up to the next run's
// head, without going through the heap entry by entry.
template <class Refill, class Output>
Status MergeRuns(std::vector<MergeCursor>& runs, Refill&& refill, Output&& out) {
  // The runs' next entries, least on top, beside the runs themselves so
  // that choosing one reads no run's memory.
  using Head = std::pair<std::uint64_t, std::size_t>;  // entry, run
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].at != runs[i].end) heads.emplace(*runs[i].at, i);
  }
  while (!heads.empty()) {
    const std::size_t i = heads.top().second;
    heads.pop();
    const std::uint64_t bound =
        heads.empty() ? std::numeric_limits<std::uint64_t>::max() : heads.top().first;
    MergeCursor& run = runs[i];
    for (;;) {
      const std::uint64_t* stop = std::upper_bound(run.at, run.end, bound);
      if (Status e = out(run.at, static_cast<std::size_t>(stop - run.at)); !e.ok()) return e;
      run.at = stop;
      if (stop != run.end) {
        heads.emplace(*stop, i);
        break;
      }
      if (Status e = refill(i, run); !e.ok()) return e;
      if (run.at == run.end) break;
    }
  }
  return Status::Ok();
}

// MergeRuns of runs wholly in memory: entries [ends[i - 1], ends[i]).
template <class Output>
Status MergeInMemory(const std::uint64_t* entries, const std::vector<std::size_t>& ends,
                     Output&& out) {
  std::vector<MergeCursor> runs;
  runs.reserve(ends.size());
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    runs.push_back({entries + begin, entries + end});
    begin = end;
  }
  return MergeRuns(runs, [](std::size_t, MergeCursor&) { return Status(); }, out);
}

// One sorted run in the run file, read a buffer at a time.
struct RunReader {
  std::uint64_t next = 0, end = 0;  // entry positions in the run file
  std::vector<std::uint64_t> buffer;

  // Reads the next buffer of the run; a run cut short is an I/O error.
  Status Fill(SystemCalls& system, int fd, std::size_t capacity, const ErrorContext& context) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end - next));
    buffer.resize(count);
    const std::size_t bytes = count * sizeof(std::uint64_t);
    const StatusOr<std::size_t> got =
        ReadAll(system, fd, buffer.data(), bytes,
                KeyWriter::kRunsOffset + next * sizeof(std::uint64_t), context);
    if (!got.ok()) return got.status();
    if (*got != bytes) return context.Failed(EIO);
    next += count;
    return Status::Ok();
  }
};

}  // namespace

void SortKeyEntries(std::vector<std::uint64_t>& entries, std::vector<std::uint64_t>& scratch) {
  scratch.resize(entries.size());
  // The code's low half first, then its high half, 16 bits a pass; each
  // pass is stable, so equal codes keep their record order. A pass where
  // every entry has the same digit changes nothing and is left out.
  std::vector<std::size_t> start(std::size_t{1} << 16 | 1);
  for (int shift = 32; shift < 64; shift += 16) {
    std::fill(start.begin(), start.end(), 0);
    for (const std::uint64_t e : entries) ++start[((e >> shift) & 0xFFFF) + 1];
    if (std::find(start.begin(), start.end(), entries.size()) != start.end()) continue;
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const std::uint64_t e : entries) scratch[start[(e >> shift) & 0xFFFF]++] = e;
    entries.swap(scratch);
  }
}

void SortKeyRun(std::uint64_t* entries, std::uint64_t* scratch, std::size_t count) {
  // The code's bytes from its last to its first, each pass stable.
  std::uint32_t start[256];
  std::uint64_t* from = entries;
  std::uint64_t* to = scratch;
  for (int shift = 32; shift < 64; shift += 8) {
    std::fill(std::begin(start), std::end(start), 0);
    for (std::size_t i = 0; i < count; ++i) ++start[(from[i] >> shift) & 0xFF];
    if (count == 0 || start[(from[0] >> shift) & 0xFF] == count) continue;  // one digit only
    std::uint32_t sum = 0;
    for (std::uint32_t& bucket : start) {
      const std::uint32_t n = bucket;
      bucket = sum;
      sum += n;
    }
    for (std::size_t i = 0; i < count; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + count, entries);
}

KeyWriter::KeyWriter(SystemCalls& system, const ErrorContext& context,
                     std::function<StatusOr<int>()> makeRunFile, std::size_t chunkEntries)
    : system_(&system),
      context_(context),
      makeRunFile_(std::move(makeRunFile)),
      chunkEntries_(chunkEntries) {}

Status KeyWriter::Add(const char (&code)[layout::kCodeWidth], std::uint32_t number) {
  if (chunk_.size() >= chunkEntries_) {
    if (Status e = SpillChunk(); !e.ok()) return e;
  }
  try {
    chunk_.push_back(KeyEntry(code, number));
  } catch (const std::bad_alloc&) {
    return OutOfMemory(context_.file);
  }
  return Status();
}

Status KeyWriter::AddSortedRun(const std::uint64_t* entries, std::size_t count) {
  if (!chunk_.empty() && chunk_.size() + count > chunkEntries_) {
    if (Status e = SpillChunk(); !e.ok()) return e;
  }
  try {
    SortTail();
    chunk_.insert(chunk_.end(), entries, entries + count);
    sortedEnds_.push_back(chunk_.size());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(context_.file);
  }
  return Status();
}

void KeyWriter::SortTail() {
  if (sortedEnds_.empty()) {
    if (chunk_.empty()) return;
    SortKeyEntries(chunk_, scratch_);
  } else if (sortedEnds_.back() != chunk_.size()) {
    // Entries are unique (their numbers are), so their order is that of
    // the whole 64 bits.
    std::sort(chunk_.begin() + static_cast<std::ptrdiff_t>(sortedEnds_.back()), chunk_.end());
  }
  sortedEnds_.push_back(chunk_.size());
}

Status KeyWriter::SpillChunk() {
  if (runFd_ < 0) {
    const StatusOr<int> made = makeRunFile_();
    // A failure of the system is said as one of the key, as every other of
    // this object; a refusal (a file in the way) in its own words.
    if (!made.ok()) {
      return made.status().IsRefused() ? made.status() : context_.Failed(made.status().code());
    }
    runFd_ = *made;
  }
  const std::uint64_t start = runEnds_.empty() ? 0 : runEnds_.back();
  const ErrorContext& context = context_;
  try {
    if (sortedEnds_.empty()) {
      SortKeyEntries(chunk_, scratch_);
      if (Status e = WriteAll(*system_, runFd_, chunk_.data(), chunk_.size() * sizeof(std::uint64_t),
                              kRunsOffset + start * sizeof(std::uint64_t), context);
          !e.ok()) {
        return e;
      }
    } else {
      // The chunk's runs merged into one, written as it comes.
      SortTail();
      BufferedWriter out(*system_, runFd_, kRunsOffset + start * sizeof(std::uint64_t), context);
      if (Status e = MergeInMemory(chunk_.data(), sortedEnds_,
                                   [&out](const std::uint64_t* first, std::size_t count) {
                                     return out.Append(first, count * sizeof *first);
                                   });
          !e.ok()) {
        return e;
      }
      if (Status e = out.Flush(); !e.ok()) return e;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory(context_.file);
  }
  runEnds_.push_back(start + chunk_.size());
  chunk_.clear();
  sortedEnds_.clear();
  return Status::Ok();
}

Status KeyWriter::WriteTo(int fd, const Header& header) {
  // Written on a thread of its own while the entries are merged.
  BackgroundWriter out(*system_, fd, 0, context_, context_);
  const auto keyHeader = EncodeKeyHeader(header);
  std::uint32_t crc = Crc32(0, keyHeader.data(), keyHeader.size());
  if (Status e = out.Append(keyHeader.data(), keyHeader.size()); !e.ok()) return e;
  if (runEnds_.empty()) {
    EntryOutput entries(out, crc);
    try {
      if (sortedEnds_.empty()) {
        SortKeyEntries(chunk_, scratch_);
        if (Status e = entries.PutAll(chunk_.data(), chunk_.size()); !e.ok()) return e;
      } else {
        SortTail();
        if (Status e = MergeInMemory(chunk_.data(), sortedEnds_,
                                     [&entries](const std::uint64_t* first, std::size_t count) {
                                       return entries.PutAll(first, count);
                                     });
            !e.ok()) {
          return e;
        }
      }
    } catch (const std::bad_alloc&) {
      return OutOfMemory(context_.file);
    }
    if (Status e = entries.Flush(); !e.ok()) return e;
  } else {
    if (!chunk_.empty()) {
      if (Status e = SpillChunk(); !e.ok()) return e;
    }
    // The merge needs the room.
    std::vector<std::uint64_t>().swap(chunk_);
    std::vector<std::uint64_t>().swap(scratch_);
    if (Status e = MergeRunsTo(out, crc); !e.ok()) return e;
  }
  unsigned char trailer[kKeyTrailerSize];
  layout::StoreLittleEndian(trailer, crc, sizeof trailer);
  if (Status e = out.Append(trailer, sizeof trailer); !e.ok()) return e;
  return out.Flush();
}

Status KeyWriter::MergeRunsTo(AppendBuffer& out, std::uint32_t& crc) {
  try {
    std::vector<RunReader> readers(runEnds_.size());
    std::vector<MergeCursor> runs(runEnds_.size());
    const std::size_t capacity =
        std::max<std::size_t>(512, kMergeBytes / sizeof(std::uint64_t) / readers.size());
    const auto refill = [&](std::size_t i, MergeCursor& run) {
      RunReader& reader = readers[i];
      if (reader.next == reader.end) return Status::Ok();  // used up: `run` stays empty
      if (Status e = reader.Fill(*system_, runFd_, capacity, context_); !e.ok()) return e;
      run = {reader.buffer.data(), reader.buffer.data() + reader.buffer.size()};
      return Status::Ok();
    };
    for (std::size_t i = 0; i < readers.size(); ++i) {
      readers[i].next = i == 0 ? 0 : runEnds_[i - 1];
      readers[i].end = runEnds_[i];
      if (Status e = refill(i, runs[i]); !e.ok()) return e;
    }
    EntryOutput entries(out, crc);
    if (Status e = MergeRuns(runs, refill,
                             [&entries](const std::uint64_t* first, std::size_t count) {
                               return entries.PutAll(first, count);
                             });
        !e.ok()) {
      return e;
    }
    return entries.Flush();
  } catch (const std::bad_alloc&) {
    return OutOfMemory(context_.file);
  }
}

}  // namespace fleetscan::rt::datafile
