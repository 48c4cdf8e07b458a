#include "shell/instance_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/program.h"

namespace fleetscan::shell {
namespace {

// An empty text when `folder` is fit to hold the socket, else why not.
QString CheckPrivateFolder(const QString& folder) {
  struct stat info {};
  if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
    return QStringLiteral("cannot use the folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISLNK(info.st_mode)) return QStringLiteral("the folder %1 is a symbolic link").arg(folder);
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
  if (info.st_uid != geteuid()) return QStringLiteral("the folder %1 belongs to another user").arg(folder);
  if ((info.st_mode & 077) != 0)
    return QStringLiteral("the folder %1 is open to other users (its mode must be 0700)").arg(folder);
  return {};
}

// The user's own fallback folder, made with mode 0700 when missing.
QString FallbackFolder() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  QDir().mkpath(cache);
  const QString folder = cache + '/' + kProgramName;
  mkdir(QFile::encodeName(folder).constData(), 0700);  // the check below reports any failure
  return folder;
}

}  // namespace

std::variant<InstancePaths, InstanceFolderError> FindInstancePaths() {
  // A relative value is no runtime folder at all: the desktop's rules say to
  // ignore it, and a relative socket name would land in the shared /tmp.
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString folder = QDir::isAbsolutePath(runtimeDir) ? QDir::cleanPath(runtimeDir) : FallbackFolder();
  if (const QString fault = CheckPrivateFolder(folder); !fault.isEmpty()) return InstanceFolderError{fault};

  InstancePaths paths{folder + '/' + kProgramName + ".lock", folder + '/' + kProgramName + ".socket"};
  const qsizetype limit = sizeof(sockaddr_un::sun_path) - 1;
  if (const qsizetype length = QFile::encodeName(paths.socket).size(); length > limit)
    return InstanceFolderError{QStringLiteral("the socket path %1 is too long for this system (%2 bytes, at most %3)")
                                   .arg(paths.socket)
                                   .arg(length)
                                   .arg(limit)};
  return paths;
}

}  // namespace fleetscan::shell
