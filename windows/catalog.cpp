/*
 * Keeps one constant table of the program's windows and serves it as a whole, by window id, or as
 * the Catalog that binding checks against. All three read kRows, so a row added there reaches each
 * of them.
 */
#include "windows/catalog.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::windows {
namespace {

using enum SampleVariable;

// Rows store the address of each Window function, which is a constant expression, while a call to
// it is not; the definition is fetched when a row is used.
constexpr CatalogRow kRows[] = {
    {&app_frame::Window, {}},
    {&search_results::Window, {kResults, kFound}},
    {&search_parameters::Window, {kString1, kString2, kString3, kString4}},
    {&creator_window::Window, {kRecords, kLastRecord}},
    {&info_window::Window, {kInfo}},
};

}  // namespace

std::span<const CatalogRow> CatalogRows() { return kRows; }

const CatalogRow* FindRow(std::string_view windowId) {
  const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                  [windowId](const CatalogRow& row) { return row.definition().id == windowId; });
  return found == std::end(kRows) ? nullptr : found;
}

const Catalog& ProgramWindows() {
  // Both statics are built once, on the first call, and the list comes first because the catalog
  // is made from it.
  static const std::vector<std::reference_wrapper<const Definition>> definitions = [] {
    std::vector<std::reference_wrapper<const Definition>> all;
    for (const CatalogRow& row : kRows) all.push_back(row.definition());
    return all;
  }();
  static const Catalog catalog{kModuleId, definitions};
  return catalog;
}

}  // namespace fleetscan::windows
