// The program's five window definitions: the catalog the shell hands to the
// runtime, and that the tests and the pictures look windows up in.
#ifndef FLEETSCAN_WINDOWS_CATALOG_H_
#define FLEETSCAN_WINDOWS_CATALOG_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows {

// The module every definition belongs to.
inline constexpr std::string_view kModuleId = "skrel$skrel";

// Every definition of the program, the frame first, in module kModuleId.
const Catalog& ProgramWindows();

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_CATALOG_H_
