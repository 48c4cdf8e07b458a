// The outcome of an operation of the Qt-free core: success, or a failure in
// one of a few categories with a one-line message that names the file and
// the system's reason. Built in one place from errno (FromErrno), so every
// system failure reads alike.
//
// Besides its category a failure carries an errno-style code: the number
// the data file object has always reported as LastError (EINVAL for a
// damaged file, EBUSY for a build already running, ...). Callers that decide
// what to do look at the category; the code is kept for those that print it
// and for LastError.
#ifndef FLEETSCAN_RUNTIME_CORE_STATUS_H_
#define FLEETSCAN_RUNTIME_CORE_STATUS_H_

#include <cerrno>
#include <string>
#include <string_view>

namespace fleetscan::rt {

// [[nodiscard]]: a failure that nobody looks at is a failure lost.
class [[nodiscard]] Status {
 public:
  enum class Category {
    kOk,
    kNotFound,         // the file or a folder on its path is not there
    kRefused,          // the operation declines: a directory, another kind of file,
                       // a file in the way, no room, too many records
    kExists,           // a file not ours is where a file of ours would go: it is kept
    kBusy,             // another build of the same file is running, or the file is being written
    kCorrupt,          // a file of the wrong kind, damaged or cut short
    kInvalidArgument,  // the caller asked for what is not offered (a mode, a record number)
    kSystemError,      // the system failed (EIO, ENOSPC, EFBIG, EACCES, ...)
    kNoMemory,         // the memory an operation needs cannot be had (ENOMEM)
    kCancelled,        // the caller stopped it (an interrupt): nothing failed
  };

  // Success.
  Status() = default;
  static Status Ok() { return Status(); }

  // "<file>: <action>: <system's reason>", or "<file>: <system's reason>"
  // when `action` is empty. ENOENT and ENOTDIR are kNotFound, ENOMEM is
  // kNoMemory, every other errno kSystemError.
  static Status FromErrno(int errnum, std::string_view file, std::string_view action = {});

  // "<file>: <system's reason>" as a refusal: for what the system's own
  // words describe best ("Is a directory").
  static Status RefusedByErrno(int errnum, std::string_view file);

  // Failures the driver decides on itself; `message` is the whole line.
  static Status NotFound(std::string message) {
    return {Category::kNotFound, ENOENT, std::move(message)};
  }
  static Status Refused(int errnum, std::string message) {
    return {Category::kRefused, errnum, std::move(message)};
  }
  static Status Exists(std::string message) {
    return {Category::kExists, EEXIST, std::move(message)};
  }
  static Status Busy(std::string message) { return {Category::kBusy, EBUSY, std::move(message)}; }
  static Status Cancelled(std::string message) {
    return {Category::kCancelled, ECANCELED, std::move(message)};
  }
  static Status Corrupt(std::string message, int errnum = EINVAL) {
    return {Category::kCorrupt, errnum, std::move(message)};
  }
  static Status InvalidArgument(std::string message, int errnum = EINVAL) {
    return {Category::kInvalidArgument, errnum, std::move(message)};
  }
  // Out of memory, for a line that is not the usual one (or none at all,
  // when even the line's memory is wanting).
  static Status NoMemory(std::string message) {
    return {Category::kNoMemory, ENOMEM, std::move(message)};
  }
  // A system failure whose line is not the usual "<file>: <action>: <reason>".
  static Status SystemError(int errnum, std::string message) {
    return {Category::kSystemError, errnum, std::move(message)};
  }

  bool ok() const { return category_ == Category::kOk; }
  Category category() const { return category_; }
  bool IsNotFound() const { return category_ == Category::kNotFound; }
  bool IsRefused() const { return category_ == Category::kRefused; }
  bool IsExists() const { return category_ == Category::kExists; }
  bool IsBusy() const { return category_ == Category::kBusy; }
  bool IsCorrupt() const { return category_ == Category::kCorrupt; }
  bool IsInvalidArgument() const { return category_ == Category::kInvalidArgument; }
  bool IsSystemError() const { return category_ == Category::kSystemError; }
  bool IsNoMemory() const { return category_ == Category::kNoMemory; }
  bool IsCancelled() const { return category_ == Category::kCancelled; }

  // The errno-style code; 0 for success.
  int code() const { return code_; }

  // The one-line message; empty for success.
  const std::string& message() const { return message_; }

  // The category's name ("OK", "Not found", "Corrupt", ...) and the message,
  // for logs and test failures.
  std::string ToString() const;

 private:
  Status(Category category, int code, std::string message)
      : category_(category), code_(code), message_(std::move(message)) {}

  Category category_ = Category::kOk;
  int code_ = 0;
  std::string message_;
};

// The category's name: "OK", "Not found", "Refused", "Exists", "Busy",
// "Corrupt", "Invalid argument", "System error", "No memory", "Cancelled".
std::string_view CategoryName(Status::Category category);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_STATUS_H_
