#include "windows/catalog.h"

#include <algorithm>
#include <array>

#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::windows {

std::span<const std::reference_wrapper<const Definition>> AllDefinitions() {
  static const std::array<std::reference_wrapper<const Definition>, 5> all{
      app_frame::Window(), search_results::Window(), search_parameters::Window(),
      creator_window::Window(), info_window::Window()};
  return all;
}

const Definition* FindDefinition(std::string_view moduleId, std::string_view windowId) {
  if (moduleId != kModuleId) return nullptr;
  const auto all = AllDefinitions();
  const auto found = std::find_if(all.begin(), all.end(),
                                  [windowId](const Definition& d) { return d.id == windowId; });
  return found == all.end() ? nullptr : &found->get();
}

}  // namespace fleetscan::windows
