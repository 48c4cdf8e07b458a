// A reference to a procedure's variable, as a procedure hands it to the
// binding of a window: its type, its address, and its size (the width of a
// fixed-length text, the capacity of a NUL-terminated text, 0 otherwise).
#ifndef FLEETSCAN_WINDOWS_VARIABLE_REF_H_
#define FLEETSCAN_WINDOWS_VARIABLE_REF_H_

#include <cstddef>

#include "windows/definition.h"

namespace fleetscan::windows {

struct VariableRef {
  VariableType type = VariableType::kNone;
  void* address = nullptr;
  std::size_t size = 0;
};

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_VARIABLE_REF_H_
