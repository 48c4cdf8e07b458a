// The folder where the running copy keeps its lock file and its socket: a
// folder only this user can reach, so that no other user can take the names
// first or listen in.
#ifndef FLEETSCAN_SHELL_INSTANCE_FOLDER_H_
#define FLEETSCAN_SHELL_INSTANCE_FOLDER_H_

#include <QString>
#include <optional>
#include <variant>

namespace fleetscan::shell {

// The lock file and socket of the program's one running copy.
struct InstancePaths {
  QString lockFile;
  QString socket;
};

// A sentence that says why the paths cannot be used.
struct InstanceFolderError {
  QString message;
};

// $XDG_RUNTIME_DIR when set to an absolute path; otherwise the folder "fleetscan-demo" in the
// user's cache folder, made on first use (with any missing parent, each with
// mode 0700 whatever the umask). Either must be a real folder (not
// a symlink), owned by this user, and closed to everyone else (mode 0700);
// the socket's path must fit the system's limit for socket addresses.
std::variant<InstancePaths, InstanceFolderError> FindInstancePaths();

// Nothing when `lockFile` is missing or a regular file this user can read
// (a symbolic link is followed); otherwise a sentence that says what stands
// there instead. Such a thing is never the running copy's lock, and the
// lock cannot be taken while it is there.
std::optional<InstanceFolderError> CheckLockFile(const QString& lockFile);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_INSTANCE_FOLDER_H_
