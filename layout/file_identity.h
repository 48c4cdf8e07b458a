// Which file, at which size and times: what a reader compares to learn
// that the file it opened was replaced, truncated, grown, or rewritten in
// place under it.
#ifndef FLEETSCAN_LAYOUT_FILE_IDENTITY_H_
#define FLEETSCAN_LAYOUT_FILE_IDENTITY_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <ctime>

namespace fleetscan::layout {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  // What a rewrite in place (cp onto the file: same inode, same size)
  // moves: the contents' modification time, and the inode's change time,
  // which no caller can set back. A link made or removed moves the change
  // time too, so it counts only while the link count stays: a file whose
  // name another file took is not rewritten by that.
  timespec modified{};
  timespec changed{};
  nlink_t links = 0;

  // The same file, whatever its size: what a name still names.
  bool SameFileAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  // The same file at the same size, its bytes not rewritten since.
  bool operator==(const FileIdentity& other) const {
    return SameFileAs(other) && size == other.size && SameTime(modified, other.modified) &&
           (SameTime(changed, other.changed) || links != other.links);
  }

 private:
  static bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

// The identity `s` describes.
inline FileIdentity IdentityOf(const struct stat& s) {
  return {s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim, s.st_nlink};
}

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
