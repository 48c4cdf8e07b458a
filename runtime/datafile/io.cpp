/*
 * Reads and writes open descriptors at explicit offsets through SystemCalls, and closes the
 * descriptors it owns. Appended bytes collect in AppendBuffer's memory; when it is full and more
 * arrive, AppendSlow calls Drain, which in BufferedWriter passes them to WriteAll. Failures come
 * back as a Status worded by the ErrorContext.
 */
#include "runtime/datafile/io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "reading/full_read.h"

namespace fleetscan::rt::datafile {

// Said in words when there is still room for them; else by its code alone.
Status OutOfMemory(std::string_view file) {
  try {
    return Status::FromErrno(ENOMEM, file, "cannot get the memory it needs");
  } catch (const std::bad_alloc&) {
    // An empty string needs no allocation, so this cannot run out again while building its text.
    return Status::NoMemory(std::string());
  }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // `old` closes the previous descriptor at the end of the block. Without the self-check it
    // would close the one just taken back.
    UniqueFd old(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  // close() is not retried on EINTR: on Linux the descriptor is gone anyway.
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// A partial write is carried on: if 60 of 100 bytes at offset 40 are taken, the next call writes
// 40 at offset 100. Bytes written before a failure stay in the file.
Status WriteAll(SystemCalls& system, int fd, const void* data, std::size_t size,
                std::uint64_t offset, const ErrorContext& context) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = system.Pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return context.Failed(errno);
    }
    // A regular file that takes nothing and reports no error is full.
    if (n == 0) return context.Failed(ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return Status::Ok();
}

StatusOr<std::size_t> ReadAll(SystemCalls& system, int fd, void* data, std::size_t size,
                              std::uint64_t offset, const ErrorContext& context) {
  const reading::FullRead read = reading::ReadFull(
      [&system](int from, void* to, std::size_t count, off_t at) {
        return system.Pread(from, to, count, at);
      },
      fd, data, size, offset);
  if (read.error != 0) return context.Failed(read.error);
  // A count below `size` is still a success here; a caller that needs every byte must compare.
  return read.got;
}

AppendBuffer::AppendBuffer(std::uint64_t start, const ErrorContext& context)
    : buffer_(std::make_unique<unsigned char[]>(kCapacity)), offset_(start), context_(context) {}

Status AppendBuffer::AppendSlow(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // Drain must set used_ back to 0, or `part` would be 0 and the loop endless. A buffer filled
    // exactly by the last bytes stays full until the next append or Drain.
    if (used_ == kCapacity) {
      if (Status e = Drain(); !e.ok()) return e;
    }
    const std::size_t part = std::min(size, kCapacity - used_);
    std::memcpy(buffer_.get() + used_, p, part);
    used_ += part;
    p += part;
    size -= part;
  }
  return Status::Ok();
}

BufferedWriter::BufferedWriter(SystemCalls& system, int fd, std::uint64_t start,
                               const ErrorContext& context)
    : AppendBuffer(start, context), system_(&system), fd_(fd) {}

Status BufferedWriter::Drain() {
  if (Status e = WriteAll(*system_, fd_, buffer_.get(), used_, offset_, context_); !e.ok()) {
    return e;
  }
  // Moved on only after success, so after a failure offset_ and used_ still describe the same
  // bytes.
  offset_ += used_;
  used_ = 0;
  return Status::Ok();
}

}  // namespace fleetscan::rt::datafile
