// The check BindWindow makes before it builds anything: the variables handed
// over must match, in number, type and size, the controls of the definition
// that take one, in definition order.
#ifndef FLEETSCAN_RUNTIME_GUI_BIND_CHECK_H_
#define FLEETSCAN_RUNTIME_GUI_BIND_CHECK_H_

#include <optional>
#include <span>
#include <string>

#include "runtime/gui/runtime.h"
#include "windows/definition.h"

namespace fleetscan::rt {

// What is wrong, naming the window and the control, or nullopt when the
// variables fit.
std::optional<std::string> MismatchOf(const windows::Definition& definition,
                                      std::span<const Bound> variables);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_BIND_CHECK_H_
