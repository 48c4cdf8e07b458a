// A build's files beside the data file it will replace, and the list of
// them that RemoveBuildTemporaries walks from a signal handler. Internal to
// the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_
#define FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_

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

// A file of a replaced build, the old key, that RemoveBuildTemporaries
// removes once Arm has been called: right after the rename that replaced
// its data file. The object itself removes nothing.
class StaleFile {
 public:
  explicit StaleFile(const std::string& path);
  StaleFile(const StaleFile&) = delete;
  StaleFile& operator=(const StaleFile&) = delete;
  ~StaleFile();

  void Arm();

 private:
  int slot_ = -1;  // in the list of temporaries, or -1
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_TEMPORARY_FILE_H_
