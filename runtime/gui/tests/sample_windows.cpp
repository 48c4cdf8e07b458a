#include "runtime/gui/tests/sample_windows.h"

namespace rt::testing {

std::string_view ResultRow::Field(std::size_t column) const {
  switch (column) {
    case 0: return {code, sizeof code};
    case 1: return {name, sizeof name};
    case 2: return {number, sizeof number};
    default: return {purch, sizeof purch};
  }
}

void Fill(char* field, std::size_t width, std::string_view text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string Fixed(std::string_view text, std::size_t width) {
  std::string fixed(width, ' ');
  fixed.replace(0, text.size(), text);
  return fixed;
}

void AddRow(Queue<ResultRow>& queue, std::string_view code, std::string_view name) {
  ResultRow& row = queue.buffer;
  Fill(row.code, sizeof row.code, code);
  Fill(row.name, sizeof row.name, name);
  Fill(row.number, sizeof row.number, "1234-5678-9012-3456");
  Fill(row.purch, sizeof row.purch, "REMOVABLE RESET BUTTON TOOL");
  QueueAdd(queue);
}

SampleVariables::SampleVariables() {
  Fill(lastRecord, sizeof lastRecord, "");
  Fill(info, sizeof info, "");
}

SampleWindow::SampleWindow(std::string_view windowId, SampleVariables& v) : id_(windowId) {
  const std::string_view module = windows::kModuleId;
  if (windowId == "$APPWIN") {
    BindWindow(kBindFrame, handle_, module, windowId);
  } else if (windowId == "VESKO$SKREL") {
    BindWindow(kBindWindow, handle_, module, windowId, {QueueRef(v.results), LongRef(v.found)});
  } else if (windowId == "VESKO$SPWIN") {
    BindWindow(kBindWindow, handle_, module, windowId,
               {ZTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 31), ZTextRef(v.strings[2], 31),
                ZTextRef(v.strings[3], 31)});
  } else if (windowId == "CREATOR$CREWIN") {
    BindWindow(kBindWindow, handle_, module, windowId,
               {LongRef(v.records), FixedTextRef(v.lastRecord, sizeof v.lastRecord)});
  } else if (windowId == "INFO$INFWIN") {
    BindWindow(kBindWindow, handle_, module, windowId, {FixedTextRef(v.info, sizeof v.info)});
  }
  widget_ = FindWindow(windowId);
  EXPECT_NE(widget_, nullptr) << windowId;
}

SampleWindow::~SampleWindow() { ReleaseWindow(handle_); }

void WindowTest::TearDown() {
  SetIdleHook({});
  SetMessageHook({});
  SetPropertyHook({});
}

}  // namespace rt::testing
