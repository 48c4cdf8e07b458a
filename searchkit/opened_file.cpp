/*
 * Holds one regular file open for a scan and reads it by offset, checking that it stays the file
 * first opened. Open comes first, since it records the identity that later checks compare with;
 * ReadHeader then fills the geometry from the file's first bytes. FileChunks::Read hands out the
 * data in overlapping pieces through OpenedFile::Read, and checks the file's name as well before
 * each piece but the first. Failures travel back as a ScanStatus carrying the file's name.
 */
#include "searchkit/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "layout/layout.h"
#include "searchkit/scan_checks.h"
#include "searchkit/window_runs.h"

namespace fleetscan::searchkit {

namespace {

// Reads `count` bytes at `offset` whole, through the option's reader or
// pread (layout::ReadFull).
layout::FullRead ReadAt(const ScanOptions& options, int fd, void* to, std::size_t count,
                        std::uint64_t offset) {
  return options.readAt ? layout::ReadFull(options.readAt, fd, to, count, offset)
                        : layout::ReadFull(fd, to, count, offset);
}

}  // namespace

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) close(fd_);
}


ScanStatus OpenedFile::Failure(ScanCode code, int error, std::string_view what) const {
  return ScanFailure(name_, code, error, what);
}

ScanStatus OpenedFile::Open(std::optional<int> fd) {
  if (fd) {
    // The duplicate is this object's to close, so the caller's descriptor is untouched. With fd_
    // set, the loop below does not open by name.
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
  // A file too short for a header is not read: the read would come back short and be reported as a
  // truncation. CheckHeader gets an empty span and the size instead.
  if (size() >= layout::kHeaderSize) {
    if (ScanStatus got = Read(header, sizeof header, 0); got.failed()) return got;
    read = header;
  }
  return CheckHeader(name_, size(), read, geometry_);
}

ScanStatus OpenedFile::Read(unsigned char* to, std::size_t count, std::uint64_t offset) {
  const layout::FullRead read = ReadAt(options_, fd_, to, count, offset);
  // Counted before the checks, so the bytes of a failed or short read are included.
  bytesRead_.value.fetch_add(read.got, std::memory_order_relaxed);
  const std::uint64_t at = offset + read.got;
  if (read.error != 0) return Failure(ScanCode::kRead, read.error, "read error at offset " + std::to_string(at));
  if (read.got < count) {
    return Failure(ScanCode::kChanged, 0,
                   "ends at offset " + std::to_string(at) + ", short of its size when opened: truncated under the scan");
  }
  // Checked after the read too: bytes a rewrite put there while it ran are
  // not the file's as opened, and must not be taken for it.
  return CheckDescriptor();
}

ScanStatus OpenedFile::CheckDescriptor() const {
  layout::FileIdentity now;
  if (const int error = layout::ReadIdentity(fd_, now); error != 0) {
    return Failure(ScanCode::kRead, error, "cannot check the file");
  }
  // Both branches give kChanged; an equal size only picks the wording, as printing two equal sizes
  // would explain nothing.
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
  // A file renamed over this name leaves the descriptor on the old one, unchanged in size, so the
  // name has to be looked up again.
  if (stat(name_.c_str(), &s) != 0 || !layout::IdentityOf(s).SameFileAs(identity_)) {
    return Failure(ScanCode::kChanged, 0, "replaced or removed under the scan");
  }
  return {};
}


layout::FullRead OpenedFile::ReadUpTo(void* to, std::size_t count, std::uint64_t offset) const {
  // Neither counts the bytes nor checks the identity; a short read goes back to the caller to
  // judge.
  return ReadAt(options_, fd_, to, count, offset);
}

bool FileChunks::Read(std::uint64_t offset, std::size_t most, Chunk& chunk, ScanStatus& ending) {
  // The first read follows the open, whose identity is the one to keep.
  if (readBefore_) {
    if (ScanStatus same = file_.CheckIdentity(); same.failed()) {
      ending = std::move(same);
      return false;
    }
  }
  readBefore_ = true;
  const std::uint64_t size = file_.size();
  chunk = {};
  // True with an empty chunk means the end of the file; false means `ending` was set.
  if (offset >= size) return true;
  if (!buffer_) {
    // Made at the first chunk with data and reused, so each read overwrites the previous chunk's
    // bytes. `most` must not exceed largest_.
    buffer_.reset(new (std::nothrow) unsigned char[largest_ + kOverlap]);
    if (!buffer_) {
      ending = file_.Failure(ScanCode::kMemory, 0,
                             "no memory for a buffer of " + std::to_string(largest_ + kOverlap) + " bytes");
      return false;
    }
  }
  // Starts are searched in `windows` bytes, while `count` adds the overlap so a string begun near
  // their end can be compared whole. With size 1000, most 300 and an overlap of 50, offset 600
  // gives 300 and 350, offset 900 gives 100 and 100.
  const std::size_t windows = static_cast<std::size_t>(std::min<std::uint64_t>(most, size - offset));
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(windows + kOverlap, size - offset));
  if (ScanStatus read = file_.Read(buffer_.get(), count, offset); read.failed()) {
    ending = std::move(read);
    return false;
  }
  chunk = {buffer_.get(), windows, count};
  return true;
}

}  // namespace fleetscan::searchkit
