#include "windows/catalog.h"

#include <array>
#include <functional>

#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::windows {

const Catalog& ProgramWindows() {
  static const std::array<std::reference_wrapper<const Definition>, 5> all{
      app_frame::Window(), search_results::Window(), search_parameters::Window(),
      creator_window::Window(), info_window::Window()};
  static const Catalog catalog{kModuleId, all};
  return catalog;
}

}  // namespace fleetscan::windows
