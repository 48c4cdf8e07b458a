// The folder where the running copy keeps its lock file and its socket: a
// folder only this user can reach, so that no other user can take the names
// first or listen in.
#ifndef FLEETSCAN_SHELL_INSTANCE_FOLDER_H_
#define FLEETSCAN_SHELL_INSTANCE_FOLDER_H_

#include <QString>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"

namespace fleetscan::shell {

// The lock file and socket of the program's one running copy.
struct InstancePaths {
  QString lockFile;
  QString socket;
};

// $XDG_RUNTIME_DIR when set to an absolute path; otherwise the folder "fleetscan-demo" in the
// user's cache folder, made on first use (with any missing parent, each with
// mode 0700 whatever the umask). Either must be a real folder (not
// a symlink), owned by this user, and closed to everyone else (mode 0700);
// the socket's path must fit the system's limit for socket addresses.
// Otherwise a failure whose message says why the paths cannot be used.
rt::StatusOr<InstancePaths> FindInstancePaths();

// OK when `lockFile` is missing or a regular file this user can read (a
// symbolic link is followed); otherwise a failure whose message says what
// stands there instead. Such a thing is never the running copy's lock, and the
// lock cannot be taken while it is there.
rt::Status CheckLockFile(const QString& lockFile);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_INSTANCE_FOLDER_H_
