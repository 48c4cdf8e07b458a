// Reading a stretch of a file whole: pread through short reads and EINTR,
// for every reader of the layout's files.
#ifndef FLEETSCAN_LAYOUT_FULL_READ_H_
#define FLEETSCAN_LAYOUT_FULL_READ_H_

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace fleetscan::layout {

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

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_FULL_READ_H_
