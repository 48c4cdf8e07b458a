// The file a session scans, as it opened it, and the chunks its serial
// scan reads from it. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_OPENED_FILE_H_
#define FLEETSCAN_SEARCHKIT_OPENED_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layout/file_identity.h"
#include "layout/geometry.h"
#include "reading/full_read.h"
#include "searchkit/scan_core.h"
#include "searchkit/scan_session.h"

namespace fleetscan::searchkit {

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
  ~OpenedFile();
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
  // kChanged when the file ends before them or was no longer as opened
  // once they were read. Counted in bytesRead().
  ScanStatus Read(unsigned char* to, std::size_t count, std::uint64_t offset);
  // Reads what the file has of `count` bytes at `offset`, uncounted.
  reading::FullRead ReadUpTo(void* to, std::size_t count, std::uint64_t offset) const;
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

// The serial scan's chunks of the file, read by pread into one buffer made
// at the first read: each read but the first (which follows the open)
// checks first that the file is still the one opened.
class FileChunks final : public ChunkSource {
 public:
  // Reads of at most `largest` bytes of windows from `file`.
  FileChunks(OpenedFile& file, std::size_t largest) : file_(file), largest_(largest) {}

  bool Read(std::uint64_t offset, std::size_t most, Chunk& chunk, ScanStatus& ending) override;

  // The buffer, once the first read made it: room for a largest read.
  unsigned char* buffer() const { return buffer_.get(); }

 private:
  OpenedFile& file_;
  std::size_t largest_;
  std::unique_ptr<unsigned char[]> buffer_;
  bool readBefore_ = false;
};

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_OPENED_FILE_H_
