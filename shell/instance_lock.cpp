#include "shell/instance_lock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// By hand rather than with QLockFile: QLockFile judges a lock it cannot take
// by the process number written in the file and by the file's age, so an
// empty or garbled file younger than 30 seconds passed for a running copy's.

namespace fleetscan::shell {
namespace {

// A holder that ends removes the file it locked; one who opened that file
// just before may then lock it, unnamed. Taking over a file someone else is
// removing or replacing right then is tried again this many times.
constexpr int kTries = 8;

// True when `name` (a symbolic link followed when `follow`) is the file open on `fd`.
bool NamesFile(const QByteArray& name, int fd, bool follow) {
  struct stat named {}, opened {};
  if ((follow ? stat(name.constData(), &named) : lstat(name.constData(), &named)) != 0) return false;
  return fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

rt::Status CannotTake(const QString& lockFile, int error) {
  return rt::Status::SystemError(
      error, QStringLiteral("cannot take the lock file %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(error)))
                 .toStdString());
}

rt::Status CannotWrite(const QString& lockFile, int error) {
  return rt::Status::SystemError(
      error, QStringLiteral("cannot write to the lock file %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(error)))
                 .toStdString());
}

}  // namespace

InstanceLock::InstanceLock(QString lockFile) : lockFile_(std::move(lockFile)) {}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  // Removed while still locked, so that whoever takes the lock next finds
  // the name free or naming a new file.
  const QByteArray name = QFile::encodeName(lockFile_);
  if (NamesFile(name, fd_, false)) unlink(name.constData());
  close(fd_);
}

rt::StatusOr<LockHolder> InstanceLock::tryTake() {
  if (fd_ >= 0) return LockHolder::kThisProcess;
  const QByteArray name = QFile::encodeName(lockFile_);
  for (int tries = 0; tries < kTries; ++tries) {
    const int fd = open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) return CannotTake(lockFile_, errno);
    // flock, not a record lock: the lock belongs to the open file, so no
    // other descriptor of this process on the same file lets it go.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) return LockHolder::kAnotherProcess;
      return CannotTake(lockFile_, error);
    }
    if (NamesFile(name, fd, true)) {
      fd_ = fd;
      return LockHolder::kThisProcess;
    }
    close(fd);  // locked a file no longer there: try the one the name names now
  }
  return rt::Status::Busy(
      QStringLiteral("cannot take the lock file %1: it is replaced as soon as it is locked").arg(lockFile_).toStdString());
}

rt::Status InstanceLock::recordFolder(const QString& folder) {
  if (fd_ < 0) return rt::Status::InvalidArgument(lockFile_.toStdString() + ": the lock is not held", EBADF);
  const QByteArray bytes = QFile::encodeName(folder);
  if (ftruncate(fd_, 0) != 0) return CannotWrite(lockFile_, errno);
  const ssize_t written = pwrite(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
  if (written != bytes.size()) return CannotWrite(lockFile_, written < 0 ? errno : EIO);
  return rt::Status::Ok();
}

QString FolderOfRunningCopy(const QString& lockFile) {
  QFile file(lockFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A folder's name is at most PATH_MAX bytes; anything longer is not one.
  constexpr qint64 kLongest = 4096;
  const QByteArray bytes = file.read(kLongest + 1);
  if (bytes.size() > kLongest || !bytes.startsWith('/') || bytes.contains('\0')) return {};
  return QFile::decodeName(bytes);
}

}  // namespace fleetscan::shell
