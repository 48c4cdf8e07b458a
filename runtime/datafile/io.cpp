#include "runtime/datafile/io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fleetscan::rt::datafile {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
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

int WriteAll(SystemCalls& system, int fd, const void* data, std::size_t size,
             std::uint64_t offset) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = system.Pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A regular file that takes nothing and reports no error is full.
    if (n == 0) return ENOSPC;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int ReadAll(SystemCalls& system, int fd, void* data, std::size_t size, std::uint64_t offset,
            std::size_t& got) {
  auto* p = static_cast<unsigned char*>(data);
  got = 0;
  while (got < size) {
    const ssize_t n = system.Pread(fd, p + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

AppendBuffer::AppendBuffer(std::uint64_t start)
    : buffer_(std::make_unique<unsigned char[]>(kCapacity)), offset_(start) {}

int AppendBuffer::AppendSlow(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    if (used_ == kCapacity) {
      if (const int error = Drain()) return error;
    }
    const std::size_t part = std::min(size, kCapacity - used_);
    std::memcpy(buffer_.get() + used_, p, part);
    used_ += part;
    p += part;
    size -= part;
  }
  return 0;
}

BufferedWriter::BufferedWriter(SystemCalls& system, int fd) : AppendBuffer(0), system_(&system), fd_(fd) {}

int BufferedWriter::Drain() {
  if (const int error = WriteAll(*system_, fd_, buffer_.get(), used_, offset_)) return error;
  offset_ += used_;
  used_ = 0;
  return 0;
}

}  // namespace fleetscan::rt::datafile
