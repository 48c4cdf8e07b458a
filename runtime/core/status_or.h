// A value, or the Status that says why there is none: what a call that
// makes or finds something returns. The compiler's C++20 library has no
// std::expected, so this is the small part of it the program uses.
#ifndef FLEETSCAN_RUNTIME_CORE_STATUS_OR_H_
#define FLEETSCAN_RUNTIME_CORE_STATUS_OR_H_

#include <optional>
#include <utility>

#include "runtime/core/status.h"

namespace fleetscan::rt {

template <class T>
class [[nodiscard]] StatusOr {
 public:
  // Success: the value.
  StatusOr(T value) : value_(std::move(value)) {}
  // Failure: `status`, which must not be OK (an OK one without a value
  // becomes an invalid-argument failure rather than a value nobody made).
  StatusOr(Status status)
      : status_(status.ok() ? Status::InvalidArgument("no value and no failure") : std::move(status)) {}

  bool ok() const { return value_.has_value(); }
  // OK when there is a value.
  const Status& status() const { return status_; }

  // The value; only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_STATUS_OR_H_
