// Preloaded into fleetscan by its tests: one read of a file fails, or the
// file is cut short or replaced just before that read, as a failing disk or
// another program would do it. FLEETSCAN_READ_FAULT says which and when:
//   eio:N             the Nth pread fails with EIO
//   truncate:N        the file is cut to the offset of the Nth pread first
//   replace:N:PATH    PATH is renamed over the file before the Nth pread
// Counted over every pread of the process; the header read is the first.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Pread = ssize_t (*)(int, void*, size_t, off_t);

std::atomic<int> calls{0};

// The path of the open file `fd`.
std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

ssize_t FaultyPread(Pread real, int fd, void* to, size_t count, off_t offset) {
  const char* fault = std::getenv("FLEETSCAN_READ_FAULT");
  const int call = ++calls;
  if (fault != nullptr) {
    const char* colon = std::strchr(fault, ':');
    const int when = colon != nullptr ? std::atoi(colon + 1) : 0;
    if (call == when) {
      const std::string what(fault, colon);
      if (what == "eio") {
        errno = EIO;
        return -1;
      }
      if (what == "truncate") (void)!truncate(PathOf(fd).c_str(), offset);
      if (what == "replace") {
        const char* from = std::strchr(colon + 1, ':');
        if (from != nullptr) std::rename(from + 1, PathOf(fd).c_str());
      }
    }
  }
  return real(fd, to, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* to, size_t count, off_t offset) {
  static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  return FaultyPread(real, fd, to, count, offset);
}

extern "C" ssize_t pread64(int fd, void* to, size_t count, off_t offset) {
  static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
  return FaultyPread(real, fd, to, count, offset);
}
