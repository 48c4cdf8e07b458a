// A build's files beside the data file it will replace, and the list of
// them that RemoveBuildTemporaries walks from a signal handler. Internal to
// the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_
#define FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <string>

#include "runtime/core/status.h"
#include "runtime/datafile/io.h"
#include "runtime/datafile/system_calls.h"

namespace fleetscan::rt::datafile {

// A file that is removed when the object goes, unless kept: a discarded or
// failed build leaves nothing. While it is to be removed, its path is also
// in the list of this process's build temporaries.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Takes over `fd`, open on `path`, as a file to remove.
  void Adopt(std::string path, UniqueFd fd);

  int Fd() const { return fd_.Get(); }

  // Gives the file `target`'s name; until Keep it is still removed when the
  // object goes, but no longer by RemoveBuildTemporaries. A failure is said
  // in `context`.
  Status RenameTo(SystemCalls& system, const std::string& target, const ErrorContext& context);

  // No longer removed; the descriptor goes to the caller.
  UniqueFd Keep();

 private:
  void Forget();

  std::string path_;
  UniqueFd fd_;
  int slot_ = -1;  // in the list of temporaries, or -1
};

// The rename that switches a build in: its new data file, known by its
// identity, takes the name `target`.
struct Switch {
  std::string target;
  dev_t device = 0;
  ino_t inode = 0;
};

// A file whose fate hangs on the switch, that RemoveBuildTemporaries
// removes, for as long as the object lives, when the switch has happened
// (the old key), or when it has not (the new key beside the old data
// file): the handler looks at the target itself, so an interrupt in the
// middle of the rename leaves one data file with its own key, whichever
// way the rename went. The object itself removes nothing.
class SwitchDependentFile {
 public:
  enum class RemovedIf { kSwitched, kNotSwitched };
  SwitchDependentFile(const std::string& path, RemovedIf when, const Switch& on);
  SwitchDependentFile(const SwitchDependentFile&) = delete;
  SwitchDependentFile& operator=(const SwitchDependentFile&) = delete;
  ~SwitchDependentFile();

 private:
  int slot_ = -1;  // in the list of temporaries, or -1
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_
