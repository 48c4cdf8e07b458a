// The system calls through which the data file driver reads, writes,
// syncs, renames and removes. A file object uses the real ones unless its
// options hand it others: tests derive from SystemCalls to make the system
// fail in ways it cannot be made to fail at will (EIO, a failing fdatasync,
// rename or unlink, short writes, EINTR), for that one object only.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_SYSTEM_CALLS_H_
#define FLEETSCAN_RUNTIME_DATAFILE_SYSTEM_CALLS_H_

#include <sys/types.h>

#include <cstddef>

struct flock;

namespace fleetscan::rt {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // Each does what the system call of its name does and sets errno alike.
  virtual ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset);
  virtual ssize_t Pread(int fd, void* data, std::size_t size, off_t offset);
  virtual int Fdatasync(int fd);
  virtual int Fsync(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  // fcntl with a lock command (F_OFD_SETLK, ...).
  virtual int FcntlLock(int fd, int command, struct flock* lock);

  // The real calls; shared, stateless.
  static SystemCalls& Real();
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_DATAFILE_SYSTEM_CALLS_H_
