#include "shell/instance_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/program.h"

namespace fleetscan::shell {
namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A system call that failed with `error`, in the shell's own sentence.
rt::Status SystemFailure(int error, const QString& sentence) {
  if (error == ENOENT || error == ENOTDIR) return rt::Status::NotFound(sentence.toStdString());
  return rt::Status::SystemError(error, sentence.toStdString());
}

// Something this program will not use, though the system would let it.
rt::Status Refusal(int error, const QString& sentence) { return rt::Status::Refused(error, sentence.toStdString()); }

// OK when `folder` is fit to hold the socket, else why not.
rt::Status CheckPrivateFolder(const QString& folder) {
  struct stat info {};
  if (lstat(QFile::encodeName(folder).constData(), &info) != 0) {
    const int error = errno;
    return SystemFailure(error, QStringLiteral("cannot use the folder %1: %2").arg(folder, SystemReason(error)));
  }
  if (S_ISLNK(info.st_mode)) return Refusal(ELOOP, QStringLiteral("the folder %1 is a symbolic link").arg(folder));
  if (!S_ISDIR(info.st_mode)) return Refusal(ENOTDIR, QStringLiteral("%1 is not a folder").arg(folder));
  if (info.st_uid != geteuid())
    return Refusal(EPERM, QStringLiteral("the folder %1 belongs to another user").arg(folder));
  if ((info.st_mode & 077) != 0)
    return Refusal(EACCES, QStringLiteral("the folder %1 is open to other users (its mode must be 0700)").arg(folder));
  return rt::Status::Ok();
}

// Makes `folder` and each missing parent with mode 0700, whatever the umask
// (QDir::mkpath leaves the modes to the umask); folders already there are
// left as they are. Failures are left to the caller's check of the folder.
void MakePrivatePath(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
  qsizetype end = 0;
  do {
    end = path.indexOf('/', end + 1);
    const QByteArray part = end < 0 ? path : path.left(end);
    if (mkdir(part.constData(), 0700) == 0) chmod(part.constData(), 0700);  // the umask may take owner bits too
  } while (end >= 0);
}

// The user's own fallback folder, made private when missing.
QString FallbackFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + '/' + kProgramName;
  MakePrivatePath(folder);
  return folder;
}

}  // namespace

rt::StatusOr<InstancePaths> FindInstancePaths() {
  // A relative value is no runtime folder at all: the desktop's rules say to
  // ignore it, and a relative socket name would land in the shared /tmp.
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString folder = QDir::isAbsolutePath(runtimeDir) ? QDir::cleanPath(runtimeDir) : FallbackFolder();
  if (rt::Status fault = CheckPrivateFolder(folder); !fault.ok()) return fault;

  InstancePaths paths{folder + '/' + kProgramName + ".lock", folder + '/' + kProgramName + ".socket"};
  const qsizetype limit = sizeof(sockaddr_un::sun_path) - 1;
  if (const qsizetype length = QFile::encodeName(paths.socket).size(); length > limit)
    return Refusal(ENAMETOOLONG, QStringLiteral("the socket path %1 is too long for this system (%2 bytes, at most %3)")
                                     .arg(paths.socket)
                                     .arg(length)
                                     .arg(limit));
  return paths;
}

rt::Status CheckLockFile(const QString& lockFile) {
  const QByteArray path = QFile::encodeName(lockFile);
  struct stat info {};
  if (lstat(path.constData(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT) return rt::Status::Ok();
    return SystemFailure(error, QStringLiteral("cannot use the lock file %1: %2").arg(lockFile, SystemReason(error)));
  }
  if (S_ISLNK(info.st_mode) && stat(path.constData(), &info) != 0) {
    const int error = errno;
    return Refusal(error, QStringLiteral("the lock file %1 is a symbolic link that leads nowhere (%2)")
                              .arg(lockFile, SystemReason(error)));
  }
  if (S_ISDIR(info.st_mode)) return Refusal(EISDIR, QStringLiteral("the lock file %1 is a folder").arg(lockFile));
  if (!S_ISREG(info.st_mode))
    return Refusal(EINVAL, QStringLiteral("the lock file %1 is not a regular file").arg(lockFile));
  // No copy of this user's program made a file this user cannot read.
  const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return SystemFailure(error, QStringLiteral("cannot read the lock file %1: %2").arg(lockFile, SystemReason(error)));
  }
  close(fd);
  return rt::Status::Ok();
}

}  // namespace fleetscan::shell
