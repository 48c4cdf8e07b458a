// The program's five window definitions, found by module id and window id.
#ifndef FLEETSCAN_WINDOWS_CATALOG_H_
#define FLEETSCAN_WINDOWS_CATALOG_H_

#include <functional>
#include <span>
#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows {

// The module every definition belongs to.
inline constexpr std::string_view kModuleId = "skrel$skrel";

// The definition of `windowId` in module `moduleId`, or nullptr.
const Definition* FindDefinition(std::string_view moduleId, std::string_view windowId);

// Every definition, the frame first.
std::span<const std::reference_wrapper<const Definition>> AllDefinitions();

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_CATALOG_H_
