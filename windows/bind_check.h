// The check a binding makes before anything is built: the window exists in
// its module of the program's catalog, is bound with its own kind, and the variables handed over
// match, in number, type and size, the controls that take one, in
// definition order.
#ifndef FLEETSCAN_WINDOWS_BIND_CHECK_H_
#define FLEETSCAN_WINDOWS_BIND_CHECK_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "windows/definition.h"
#include "windows/variable_ref.h"

namespace fleetscan::windows {

// What is wrong, naming the window and, for a variable, the control; or
// nullopt when the binding fits.
std::optional<std::string> BindProblem(const Catalog& catalog, std::string_view moduleId,
                                       std::string_view windowId, BindKind kind,
                                       std::span<const VariableRef> variables);

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_BIND_CHECK_H_
