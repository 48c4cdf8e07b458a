// Which file, at which size: what a reader compares to learn that the file
// it opened was replaced, truncated or grown under it.
#ifndef FLEETSCAN_LAYOUT_FILE_IDENTITY_H_
#define FLEETSCAN_LAYOUT_FILE_IDENTITY_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace fleetscan::layout {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;

  // The same file, whatever its size: what a name still names.
  bool SameFileAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  // The same file at the same size.
  bool operator==(const FileIdentity&) const = default;
};

// The identity `s` describes.
inline FileIdentity IdentityOf(const struct stat& s) { return {s.st_dev, s.st_ino, s.st_size}; }

// Stores the identity of the file open as `fd` in `identity` and returns
// 0; or returns fstat's errno and leaves `identity` as it was.
inline int ReadIdentity(int fd, FileIdentity& identity) {
  struct stat s;
  if (fstat(fd, &s) != 0) return errno;
  identity = IdentityOf(s);
  return 0;
}

}  // namespace fleetscan::layout

#endif  // FLEETSCAN_LAYOUT_FILE_IDENTITY_H_
