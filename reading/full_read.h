// Reading a stretch of a file whole: pread through short reads and EINTR,
// for every reader of the data file; and a stream's next bytes.
#ifndef FLEETSCAN_READING_FULL_READ_H_
#define FLEETSCAN_READING_FULL_READ_H_

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace fleetscan::reading {

struct FullRead {
  std::size_t got = 0;  // bytes read into the buffer, from its start
  int error = 0;        // errno of the read that failed; 0 when none did

  // Every byte asked for arrived.
  bool Complete(std::size_t count) const { return error == 0 && got == count; }
};

// Reads `count` bytes at `offset` of `fd` into `to` with `readAt`, which
// has pread's contract (a test's stand-in, or a system-call table), until
// all arrived, the file ended (got < count, error 0) or a read failed
// (error set, got what came before). A read interrupted by a signal is
// retried; errno is left as the last read left it.
template <typename ReadAt>
FullRead ReadFull(ReadAt&& readAt, int fd, void* to, std::size_t count, std::uint64_t offset) {
  auto* const bytes = static_cast<unsigned char*>(to);
  FullRead read;
  while (read.got < count) {
    const ssize_t n = readAt(fd, bytes + read.got, count - read.got, static_cast<off_t>(offset + read.got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = errno;
      break;
    }
    if (n == 0) break;
    read.got += static_cast<std::size_t>(n);
  }
  return read;
}

// The same with the system's pread.
inline FullRead ReadFull(int fd, void* to, std::size_t count, std::uint64_t offset) {
  return ReadFull(::pread, fd, to, count, offset);
}

// Reads up to `count` bytes of the stream `fd` into `to` with `read`, which
// has read's contract: the bytes one read gave (got 0 at the end), or the
// errno of a read that failed. A read interrupted by a signal is retried,
// and a stream left non-blocking by whoever opened it is waited for.
template <typename Read>
FullRead ReadSome(Read&& read, int fd, void* to, std::size_t count) {
  for (;;) {
    const ssize_t n = read(fd, to, count);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return {0, errno};
  }
}

// The same with the system's read.
inline FullRead ReadSome(int fd, void* to, std::size_t count) { return ReadSome(::read, fd, to, count); }

}  // namespace fleetscan::reading

#endif  // FLEETSCAN_READING_FULL_READ_H_
