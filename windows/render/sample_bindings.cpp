/*
 * Supplies sample variables and binds them to a window. The constructor blanks the fixed-length
 * texts, Fill and AddRow put values in, and BindSample picks the variables by window id.
 */
#include "windows/render/sample_bindings.h"

#include <algorithm>
#include <cstring>

#include "windows/catalog.h"

namespace fleetscan::rt::testing {

std::string_view ResultRow::Field(std::size_t column) const {
  switch (column) {
    case 0: return {code, sizeof code};
    case 1: return {name, sizeof name};
    case 2: return {number, sizeof number};
    default: return {purch, sizeof purch};
  }
}

// A text longer than the field is cut at `width`, a shorter one keeps blanks behind it; no
// terminating NUL is added.
void Fill(char* field, std::size_t width, std::string_view text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

void AddRow(Queue<ResultRow>& queue, std::string_view code, std::string_view name,
            std::string_view number, std::string_view purch) {
  // The row is built in the queue's buffer. All four fields are set before QueueAdd, so nothing of
  // an earlier row is left in it.
  ResultRow& row = queue.buffer;
  Fill(row.code, sizeof row.code, code);
  Fill(row.name, sizeof row.name, name);
  Fill(row.number, sizeof row.number, number);
  Fill(row.purch, sizeof row.purch, purch);
  QueueAdd(queue);
}

// These two arrays have no initializer, so without this their bytes would be indeterminate.
SampleVariables::SampleVariables() {
  Fill(lastRecord, sizeof lastRecord, "");
  Fill(info, sizeof info, "");
}

WindowHandle BindSample(std::string_view windowId, SampleVariables& v) {
  const std::string_view module = windows::kModuleId;
  WindowHandle handle = 0;
  if (windowId == "$APPWIN") {
    BindWindow(kBindFrame, handle, module, windowId);
  } else if (windowId == "VESKO$SKREL") {
    // Variables go in definition order: the list is equate 1, the count field equate 7.
    BindWindow(kBindWindow, handle, module, windowId, {QueueRef(v.results), LongRef(v.found)});
  } else if (windowId == "VESKO$SPWIN") {
    BindWindow(kBindWindow, handle, module, windowId,
               {ZTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 31), ZTextRef(v.strings[2], 31),
                ZTextRef(v.strings[3], 31)});
  } else if (windowId == "CREATOR$CREWIN") {
    BindWindow(kBindWindow, handle, module, windowId,
               {LongRef(v.records), FixedTextRef(v.lastRecord, sizeof v.lastRecord)});
  } else {
    BindWindow(kBindWindow, handle, module, windowId, {FixedTextRef(v.info, sizeof v.info)});
  }
  return handle;
}

}  // namespace fleetscan::rt::testing
