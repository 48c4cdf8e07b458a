/*
 * Writes the fault to standard error and aborts, without running destructors or exit handlers.
 */
#include "runtime/gui/programming_error.h"

#include <cstdio>
#include <cstdlib>

namespace fleetscan::rt {

void ProgrammingError(const std::string& what) {
  std::fprintf(stderr, "fleetscan: programming error: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fleetscan::rt
