/*
 * Passes each call straight to the system and returns its result and errno untouched, so short
 * counts and EINTR are left to the caller.
 */
#include "runtime/datafile/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace fleetscan::rt {

// The offset comes with each call: the descriptor's own position is neither used nor moved.
ssize_t SystemCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

ssize_t SystemCalls::Pread(int fd, void* data, std::size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}

int SystemCalls::Fdatasync(int fd) { return ::fdatasync(fd); }

int SystemCalls::Fsync(int fd) { return ::fsync(fd); }

int SystemCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }

int SystemCalls::Unlink(const char* path) { return ::unlink(path); }

int SystemCalls::FcntlLock(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

SystemCalls& SystemCalls::Real() {
  // Constructed on the first call, exactly once even if several threads arrive together.
  static SystemCalls calls;
  return calls;
}

}  // namespace fleetscan::rt
