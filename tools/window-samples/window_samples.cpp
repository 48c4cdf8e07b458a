/*
 * Binds a catalog window to the members of one SampleVariables object, so that the window can be
 * shown without its procedure. BindSample finds the window's row, turns each sample named there
 * into a reference through Reference, and passes the list to the runtime. Fill and AddRow put
 * values into those same members.
 */
#include "tools/window-samples/window_samples.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/texts.h"
#include "windows/catalog.h"

namespace fleetscan::samples {
namespace {

rt::Bound Reference(windows::SampleVariable sample, SampleVariables& v) {
  using enum windows::SampleVariable;
  switch (sample) {
    case kResults: return rt::QueueRef(v.results);
    case kFound: return rt::LongRef(v.found);
    case kString1: return rt::ZTextRef(v.strings[0], sizeof v.strings[0]);
    case kString2: return rt::ZTextRef(v.strings[1], sizeof v.strings[1]);
    case kString3: return rt::ZTextRef(v.strings[2], sizeof v.strings[2]);
    case kString4: return rt::ZTextRef(v.strings[3], sizeof v.strings[3]);
    case kRecords: return rt::LongRef(v.records);
    case kLastRecord: return rt::FixedTextRef(v.lastRecord, sizeof v.lastRecord);
    case kInfo: return rt::FixedTextRef(v.info, sizeof v.info);
  }
  // Reached only by a value outside the enumeration, because each enumerator returns above.
  throw std::invalid_argument("no sample variable " + std::to_string(static_cast<int>(sample)));
}

}  // namespace

void Fill(char* field, std::size_t width, std::string_view text) {
  rt::AssignString(field, width, text.data(), text.size());
}

void AddRow(rt::Queue<procedures::ResultEntry>& queue, std::string_view code, std::string_view name,
            std::string_view number, std::string_view purch) {
  procedures::ResultEntry& row = queue.buffer;
  Fill(row.code, sizeof row.code, code);
  Fill(row.name, sizeof row.name, name);
  Fill(row.number, sizeof row.number, number);
  Fill(row.purch, sizeof row.purch, purch);
  // Taken before the row is added: with two rows queued, Count() is 2 and this row gets number 3.
  row.recordNumber = queue.Count() + 1;
  rt::QueueAdd(queue);
}

SampleVariables::SampleVariables() {
  // The struct gives lastRecord and info no initializer, so without these two calls their bytes
  // would be indeterminate.
  Fill(lastRecord, sizeof lastRecord, "");
  Fill(info, sizeof info, "");
}

rt::WindowHandle BindSample(std::string_view windowId, SampleVariables& v) {
  const windows::CatalogRow* row = windows::FindRow(windowId);
  if (row == nullptr) throw std::invalid_argument("no window \"" + std::string(windowId) + "\" in the catalog");
  std::vector<rt::Bound> variables;
  // The row's order must be kept, since a bind matches variables to controls by position.
  for (const windows::SampleVariable sample : row->samples) variables.push_back(Reference(sample, v));
  rt::WindowHandle handle = 0;
  rt::BindWindow(row->definition().bindKind, handle, windows::kModuleId, windowId, variables);
  return handle;
}

}  // namespace fleetscan::samples
