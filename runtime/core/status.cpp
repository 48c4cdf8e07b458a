/*
 * Turns errno values into failures and failures into text. FromErrno builds the line and picks the
 * category, RefusedByErrno reuses its result, and ToString puts CategoryName before the message.
 */
#include "runtime/core/status.h"

#include <cstring>

namespace fleetscan::rt {

Status Status::FromErrno(int errnum, std::string_view file, std::string_view action) {
  std::string message(file);
  message += ": ";
  if (!action.empty()) {
    message += action;
    message += ": ";
  }
  message += std::strerror(errnum);
  // EACCES, for one, falls through to kSystemError; so would 0, hence call this only after a
  // failure.
  const Category category = errnum == ENOENT || errnum == ENOTDIR ? Category::kNotFound
                            : errnum == ENOMEM                    ? Category::kNoMemory
                                                                  : Category::kSystemError;
  return {category, errnum, std::move(message)};
}

Status Status::RefusedByErrno(int errnum, std::string_view file) {
  Status status = FromErrno(errnum, file);
  // Only the category changes: EISDIR stays the code, with its message, but kSystemError becomes
  // kRefused.
  status.category_ = Category::kRefused;
  return status;
}

std::string Status::ToString() const {
  std::string text(CategoryName(category_));
  // Success has no message, so it reads "OK" without a colon.
  if (!message_.empty()) {
    text += ": ";
    text += message_;
  }
  return text;
}

std::string_view CategoryName(Status::Category category) {
  switch (category) {
    case Status::Category::kOk:
      return "OK";
    case Status::Category::kNotFound:
      return "Not found";
    case Status::Category::kRefused:
      return "Refused";
    case Status::Category::kExists:
      return "Exists";
    case Status::Category::kBusy:
      return "Busy";
    case Status::Category::kCorrupt:
      return "Corrupt";
    case Status::Category::kInvalidArgument:
      return "Invalid argument";
    case Status::Category::kSystemError:
      return "System error";
    case Status::Category::kNoMemory:
      return "No memory";
    case Status::Category::kCancelled:
      return "Cancelled";
  }
  // Reached only by a value outside the enumerators listed above.
  return "Unknown";
}

}  // namespace fleetscan::rt
