/*
 * Walks a window definition's controls beside the given variables and words the first mismatch as
 * a message. MismatchOf pairs each control that takes a variable with the next one in the span,
 * lets Fits judge the pair, and uses Describe for both the expected and the given side. The span
 * is only read, and a null address is reported, not followed.
 */
#include "runtime/gui/bind_check.h"

namespace fleetscan::rt {
namespace {

using windows::Variable;

bool SameType(Variable::Type expected, Bound::Type given) {
  switch (expected) {
    case Variable::Type::kLong: return given == Bound::Type::kLong;
    case Variable::Type::kZText: return given == Bound::Type::kZText;
    case Variable::Type::kFixedText: return given == Bound::Type::kFixedText;
    case Variable::Type::kQueue: return given == Bound::Type::kQueue;
    case Variable::Type::kNone: break;
  }
  return false;
}

std::string Describe(Bound::Type type, std::size_t size) {
  switch (type) {
    case Bound::Type::kLong: return "a 32-bit whole number";
    case Bound::Type::kZText: return "a NUL-terminated text of " + std::to_string(size) + " bytes";
    case Bound::Type::kFixedText: return "a fixed-length text of " + std::to_string(size) + " characters";
    case Bound::Type::kQueue: return "a queue";
  }
  return "an unknown variable";
}

// Goes through the other overload so that both sides of a message are worded alike.
std::string Describe(const Variable& variable) {
  switch (variable.type) {
    case Variable::Type::kLong: return Describe(Bound::Type::kLong, 4);
    case Variable::Type::kZText: return Describe(Bound::Type::kZText, variable.size);
    case Variable::Type::kFixedText: return Describe(Bound::Type::kFixedText, variable.size);
    case Variable::Type::kQueue: return Describe(Bound::Type::kQueue, 0);
    case Variable::Type::kNone: break;
  }
  return "no variable";
}

bool Fits(const Variable& expected, const Bound& given) {
  if (!SameType(expected.type, given.type) || given.address == nullptr) return false;
  // Only texts have a size to compare; the size given with a long or a queue is ignored.
  const bool sized = expected.type == Variable::Type::kZText || expected.type == Variable::Type::kFixedText;
  return !sized || given.size == expected.size;
}

}  // namespace

std::optional<std::string> MismatchOf(const windows::Definition& definition,
                                      std::span<const Bound> variables) {
  const std::string window = "window \"" + std::string(definition.id) + "\"";
  // Counts variables, not controls: with a long, a control that takes none and a queue, the queue
  // is checked against variables[1] and reported as variable 2.
  std::size_t next = 0;
  for (const windows::Control& control : definition.controls) {
    if (control.variable.type == Variable::Type::kNone) continue;
    const std::string where = window + ", control " + std::to_string(control.equate) + ": expects " +
                              Describe(control.variable) + " as variable " + std::to_string(next + 1);
    // Must come before the indexing below, which would otherwise run past the span.
    if (next == variables.size()) return where + ", but only " + std::to_string(next) + " were given";
    const Bound& given = variables[next];
    if (!Fits(control.variable, given)) {
      return where + ", but was given " +
             (given.address == nullptr ? std::string("no address") : Describe(given.type, given.size));
    }
    ++next;
  }
  // Too few variables have already returned inside the loop, so a difference here means some are
  // left over.
  if (next != variables.size()) {
    return window + " takes " + std::to_string(next) + " variables, but " +
           std::to_string(variables.size()) + " were given";
  }
  return std::nullopt;
}

}  // namespace fleetscan::rt
