// A fault in the program itself, such as a window bound to the wrong
// variables: it is reported on standard error and the program stops, so
// that it can never go on with a silent misbinding.
#ifndef FLEETSCAN_RUNTIME_GUI_PROGRAMMING_ERROR_H_
#define FLEETSCAN_RUNTIME_GUI_PROGRAMMING_ERROR_H_

#include <string>

namespace fleetscan::rt {

[[noreturn]] void ProgrammingError(const std::string& what);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_PROGRAMMING_ERROR_H_
