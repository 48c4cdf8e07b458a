#include "searchkit/scanfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "searchkit/layout.h"
#include "searchkit/pattern.h"

namespace fleetscan::searchkit {

using searchkit::ByteCounts;
using searchkit::Pattern;

namespace {

constexpr std::size_t kMaxStringLength = 30;
constexpr std::size_t kMaxModeLength = 10;
constexpr int kStrings = 4;

// An occurrence that begins in a chunk's last window may run on into the
// next chunk by up to kMaxStringLength - 1 bytes. Those last bytes of a chunk
// are kept just ahead of the next one, so the occurrence can be tested in
// place; 32 rather than 29 keeps the read buffer aligned.
constexpr std::size_t kCarrySize = 32;
static_assert(kCarrySize >= kMaxStringLength - 1);

// The one static work area: every call sets what it uses before using it.
struct WorkArea {
  alignas(32) unsigned char bytes[kCarrySize + layout::kMaxSlotLength];
  unsigned char strings[kStrings][kMaxStringLength];
  ByteCounts counts;

  unsigned char* buffer() { return bytes + kCarrySize; }
};
WorkArea work;

// Closes the scanned file on every way out.
class FileHandle {
 public:
  explicit FileHandle(const char* name)
      : fd_(OpenForReading(name)) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }

 private:
  // Only a regular file is scanned: a FIFO would block the open (hence
  // O_NONBLOCK) and a device could feed the scan without end.
  static int OpenForReading(const char* name) {
    int fd;
    do {
      fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
      close(fd);
      fd = -1;
    }
    return fd;
  }
  int fd_;
};

// Reads until `count` bytes have come or the file ends. Returns the bytes
// read, or -1 on an error of the system (never a partial count then).
ssize_t ReadFully(int fd, unsigned char* to, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(fd, to + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// The length of `text` when it has at most `limit` bytes, else limit + 1.
std::size_t BoundedLength(const char* text, std::size_t limit) {
  return strnlen(text, limit + 1);
}

// The non-empty search strings, prepared once the first chunk's bytes have
// been counted. The lead is the one expected to occur least often: only the
// windows where it occurs are tested for the others.
struct Query {
  Pattern patterns[kStrings];
  int count = 0;
  int lead = 0;

  // Which of the strings have an occurrence that begins in
  // data[from, to) and lies wholly in data[0, end): bit i for pattern i.
  unsigned MetIn(const unsigned char* data, std::size_t from, std::size_t to,
                 std::size_t end) const {
    unsigned met = 0;
    for (int i = 0; i < count; ++i) {
      if (searchkit::FindPattern(patterns[i], data, from, to, end) < to) {
        met |= 1u << i;
      }
    }
    return met;
  }
  unsigned All() const { return (1u << count) - 1; }
};

// The query's preparation, once per scan: each non-empty string becomes a
// pattern whose probes suit the bytes of `sample` (the first chunk), and the
// one expected to occur least often leads.
Query PrepareQuery(const unsigned char (&strings)[kStrings][kMaxStringLength],
                   const std::size_t (&lengths)[kStrings], unsigned char fold,
                   const unsigned char* sample, std::size_t sampleSize) {
  searchkit::CountKeys(sample, sampleSize, fold, work.counts);
  Query query;
  double fewest = 2;
  for (int i = 0; i < kStrings; ++i) {
    if (lengths[i] == 0) continue;
    Pattern& pattern = query.patterns[query.count];
    pattern = searchkit::MakePattern(strings[i], lengths[i], fold, work.counts);
    const double hits = searchkit::ExpectedProbeHits(pattern, work.counts);
    if (hits < fewest) {
      fewest = hits;
      query.lead = query.count;
    }
    ++query.count;
  }
  return query;
}

// Scans the open file from `position`, whose first byte begins record
// `startRecord` + 1's window. Returns the number of the first record whose
// window holds every string, 0 when there is none or the system fails.
std::uint32_t ScanFrom(int fd, std::uint64_t position, std::uint32_t slotLength,
                       const std::size_t (&lengths)[kStrings],
                       unsigned char fold, std::uint32_t startRecord) {
  static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");
  if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) return 0;
  const std::size_t R = slotLength;
  const std::size_t chunkSize = layout::kMaxSlotLength / R * R;
  unsigned char* const buffer = work.buffer();
  ssize_t got = ReadFully(fd, buffer, chunkSize);
  if (got <= 0) return 0;
  std::size_t n = static_cast<std::size_t>(got);

  const Query query = PrepareQuery(work.strings, lengths, fold, buffer, n);
  const Pattern& lead = query.patterns[query.lead];
  const unsigned leadMet = 1u << query.lead;

  // The record of window `window`, counted from the start record; 0 past
  // the last record number there is.
  auto recordOf = [startRecord](std::uint64_t window) -> std::uint32_t {
    const std::uint64_t record = std::uint64_t{startRecord} + 1 + window;
    return record <= UINT32_MAX ? static_cast<std::uint32_t>(record) : 0;
  };

  for (std::uint64_t firstWindow = 0; n > 0;) {
    const std::size_t windows = (n + R - 1) / R;
    const std::size_t lastStart = (windows - 1) * R;
    const std::uint64_t lastWindow = firstWindow + windows - 1;
    // Every window but the last lies wholly in the chunk, together with the
    // bytes its occurrences can run on into: its test is complete here.
    std::size_t p = searchkit::FindPattern(lead, buffer, 0, n, n);
    for (; p < lastStart; p = searchkit::FindPattern(lead, buffer, p, n, n)) {
      const std::size_t start = p / R * R;
      if ((query.MetIn(buffer, start, start + R, n) | leadMet) ==
          query.All()) {
        return recordOf(firstWindow + p / R);
      }
      p = start + R;  // the test depends on the window alone
    }

    // The last window, where the lead occurs in it or may run on into the
    // next chunk: what it lacks may still begin in its last bytes.
    const bool candidate =
        p < n || (n == chunkSize && searchkit::MayRunOn(lead, buffer, n));
    unsigned met = 0;
    if (candidate) {
      met = query.MetIn(buffer, lastStart, lastStart + R, n);
      if (met == query.All()) return recordOf(lastWindow);
    }
    if (n < chunkSize) return 0;  // that was the end of the file
    std::memcpy(work.bytes, buffer + n - kCarrySize, kCarrySize);
    got = ReadFully(fd, buffer, chunkSize);
    if (got < 0) return 0;
    n = static_cast<std::size_t>(got);
    if (candidate) {
      for (int i = 0; i < query.count; ++i) {
        const Pattern& pattern = query.patterns[i];
        const std::size_t from = kCarrySize - (pattern.length - 1);
        if (searchkit::FindPattern(pattern, work.bytes, from, kCarrySize,
                                   kCarrySize + n) < kCarrySize) {
          met |= 1u << i;
        }
      }
      if (met == query.All()) return recordOf(lastWindow);
    }
    firstWindow = lastWindow + 1;
  }
  return 0;
}

}  // namespace

std::uint32_t SCANFILE(const char* fileName, const char* string1,
                       const char* string2, const char* string3,
                       const char* string4, const char* modeText,
                       std::uint32_t startRecord) {
  const char* const strings[kStrings] = {string1, string2, string3, string4};
  if (fileName == nullptr || modeText == nullptr) return 0;
  std::size_t lengths[kStrings];
  for (int i = 0; i < kStrings; ++i) {
    if (strings[i] == nullptr) return 0;
    lengths[i] = BoundedLength(strings[i], kMaxStringLength);
    if (lengths[i] > kMaxStringLength) return 0;  // never searched cut short
    std::memcpy(work.strings[i], strings[i], lengths[i]);
  }
  if (lengths[0] == 0) return 0;
  if (BoundedLength(modeText, kMaxModeLength) > kMaxModeLength) return 0;
  // PATH_MAX counts the terminating zero; a cut name could open another file.
  if (BoundedLength(fileName, PATH_MAX - 1) > PATH_MAX - 1) return 0;
  const unsigned char fold = (modeText[0] == 'A' || modeText[0] == 'a') ? 0x20 : 0;

  const FileHandle file(fileName);
  if (file.fd() < 0) return 0;
  unsigned char* const header = work.buffer();
  if (ReadFully(file.fd(), header, layout::kHeaderSize) !=
      static_cast<ssize_t>(layout::kHeaderSize)) {
    return 0;
  }
  auto word = [header](std::size_t at) -> std::uint32_t {
    return header[at] | (std::uint32_t{header[at + 1]} << 8);
  };
  const std::uint32_t slotLength = word(layout::kSlotLengthOffset);
  const std::uint32_t dataOffset = word(layout::kDataOffsetOffset);
  if (slotLength < layout::kMinSlotLength ||
      slotLength > layout::kMaxSlotLength ||
      dataOffset > layout::kMaxDataOffset) {
    return 0;
  }
  // In 64 bits: a file over 4 GiB is scanned from the right record.
  const std::uint64_t position =
      layout::RecordOffset(dataOffset, slotLength, 1) +
      std::uint64_t{startRecord} * slotLength;
  return ScanFrom(file.fd(), position, slotLength, lengths, fold, startRecord);
}

}  // namespace fleetscan::searchkit
