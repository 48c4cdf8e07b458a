/*
 * Compares a bind request with the catalog and returns the first problem as text. BindProblem
 * looks up the window, then compares the bind kind, and only then lets MismatchOf walk the
 * controls and the given variables side by side. Fits judges one pair, and Describe words both the
 * expected and the given side. Addresses are compared with null but never read through.
 */
#include "windows/bind_check.h"

namespace fleetscan::windows {
namespace {

std::string Describe(VariableType type, std::size_t size) {
  switch (type) {
    case VariableType::kLong: return "a 32-bit whole number";
    case VariableType::kZText: return "a NUL-terminated text of " + std::to_string(size) + " bytes";
    case VariableType::kFixedText: return "a fixed-length text of " + std::to_string(size) + " characters";
    case VariableType::kQueue: return "a queue";
    case VariableType::kNone: break;
  }
  return "no variable";
}

bool Fits(const Variable& expected, const VariableRef& given) {
  if (expected.type != given.type || given.address == nullptr) return false;
  // Only texts have their size compared, and it must be equal: for a 31-byte text, both 30 and 32
  // bytes are refused. The size given with a number or a queue is ignored.
  const bool sized = expected.type == VariableType::kZText || expected.type == VariableType::kFixedText;
  return !sized || given.size == expected.size;
}

std::optional<std::string> MismatchOf(const Definition& definition, std::span<const VariableRef> variables) {
  const std::string window = "window \"" + std::string(definition.id) + "\"";
  // Counts the variables matched so far; controls that take none do not advance it, so it can lag
  // behind the control's position.
  std::size_t next = 0;
  for (const Control& control : definition.controls) {
    if (control.variable.type == VariableType::kNone) continue;
    const std::string where = window + ", control " + std::to_string(control.equate) + ": expects " +
                              Describe(control.variable.type, control.variable.size) + " as variable " +
                              std::to_string(next + 1);
    // Must come before variables[next], which would otherwise read past the span. With one
    // variable given for two controls, the second reports variable 2 as expected and 1 as given.
    if (next == variables.size()) return where + ", but only " + std::to_string(next) + " were given";
    const VariableRef& given = variables[next];
    if (!Fits(control.variable, given)) {
      return where + ", but was given " +
             (given.address == nullptr ? std::string("no address") : Describe(given.type, given.size));
    }
    ++next;
  }
  // The loop never lets next pass the size, so a difference here means variables were left over.
  if (next != variables.size()) {
    return window + " takes " + std::to_string(next) + " variables, but " +
           std::to_string(variables.size()) + " were given";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> BindProblem(const Catalog& catalog, std::string_view moduleId,
                                       std::string_view windowId, BindKind kind,
                                       std::span<const VariableRef> variables) {
  const Definition* definition = catalog.Find(moduleId, windowId);
  if (definition == nullptr) {
    return "no window \"" + std::string(windowId) + "\" in module \"" + std::string(moduleId) + "\"";
  }
  if (definition->bindKind != kind) {
    return "window \"" + std::string(windowId) + "\" is bound with kind " +
           std::to_string(static_cast<int>(kind)) + ", its definition has kind " +
           std::to_string(static_cast<int>(definition->bindKind));
  }
  return MismatchOf(*definition, variables);
}

}  // namespace fleetscan::windows
