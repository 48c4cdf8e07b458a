// The program's windows, one row each: its definition and the sample
// variables it is shown on outside its procedure. The
// shell hands the definitions to the runtime; the tests and render-windows
// bind and draw the windows from the same rows. A new window is its own
// file (listed in windows/CMakeLists.txt), its include in catalog.cpp and
// one row there; a kind of variable not yet shown also takes a
// SampleVariable here and its case in the window samples.
#ifndef FLEETSCAN_WINDOWS_CATALOG_H_
#define FLEETSCAN_WINDOWS_CATALOG_H_

#include <initializer_list>
#include <span>
#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows {

// The module every definition belongs to.
inline constexpr std::string_view kModuleId = "skrel$skrel";

// The variables a window can be shown on outside its procedure, in the
// tests and the pictures; each of the kind its procedure hands over.
enum class SampleVariable {
  kResults,     // the search's results queue
  kFound,       // the number of records found
  kString1,     // the four search strings, NUL-terminated, 31 bytes
  kString2,
  kString3,
  kString4,
  kRecords,     // the number of records to create
  kLastRecord,  // the last record's text, 30 characters
  kInfo,        // the info text, 300 characters
};

struct CatalogRow {
  const Definition& (*definition)();
  // One for each variable the window's controls take, in their order.
  std::initializer_list<SampleVariable> samples;
};

// Every window of the program, the frame first.
std::span<const CatalogRow> CatalogRows();

// The row of the window `windowId`, or nullptr.
const CatalogRow* FindRow(std::string_view windowId);

// Every definition of the rows, in their order, in module kModuleId.
const Catalog& ProgramWindows();

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_CATALOG_H_
