// The lock that makes one copy of the program the running one.
#ifndef FLEETSCAN_SHELL_INSTANCE_LOCK_H_
#define FLEETSCAN_SHELL_INSTANCE_LOCK_H_

#include <QString>

#include "runtime/core/status_or.h"

namespace fleetscan::shell {

// Who holds the instance lock, as a try to take it found.
enum class LockHolder { kThisProcess, kAnotherProcess };

// A lock the kernel holds on the lock file for as long as this object keeps
// the file open, and drops when the process ends, however it ends. Only
// whether a live process holds it counts: what the file says and how old it
// is play no part.
class InstanceLock {
 public:
  explicit InstanceLock(QString lockFile);
  // Gives the lock up and removes the lock file, unless the name no longer
  // names the very file locked (a symbolic link, or a file put in its place).
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock unless a live process holds it, and never waits; makes
  // the lock file (mode 0600) when missing, and leaves what it says as it
  // is. A failure, in a sentence, when the file cannot be opened or locked.
  rt::StatusOr<LockHolder> tryTake();

  const QString& fileName() const { return lockFile_; }

  // Writes the folder this copy works in into the lock file, in place of
  // what it said, for a second copy to name (FolderOfRunningCopy). Only
  // while this process holds the lock.
  rt::Status recordFolder(const QString& folder);

 private:
  QString lockFile_;
  int fd_ = -1;  // open while this process holds the lock
};

// The folder that the copy holding the lock on `lockFile` recorded; empty
// when it recorded none (it may be starting) or the file cannot be read.
QString FolderOfRunningCopy(const QString& lockFile);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_INSTANCE_LOCK_H_
