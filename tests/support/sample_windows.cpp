#include "tests/support/sample_windows.h"

#include <algorithm>

#include "runtime/core/texts.h"
#include "windows/app_frame.h"
#include "windows/catalog.h"
#include "windows/creator_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::testsupport {

void Fill(char* field, std::size_t width, std::string_view text) {
  rt::AssignString(field, width, text.data(), text.size());
}

std::string Fixed(std::string_view text, std::size_t width) {
  std::string fixed(width, ' ');
  fixed.replace(0, std::min(width, text.size()), text.substr(0, width));
  return fixed;
}

void AddRow(rt::Queue<procedures::ResultEntry>& queue, std::string_view code, std::string_view name,
            std::string_view number, std::string_view purch) {
  procedures::ResultEntry& row = queue.buffer;
  Fill(row.code, sizeof row.code, code);
  Fill(row.name, sizeof row.name, name);
  Fill(row.number, sizeof row.number, number);
  Fill(row.purch, sizeof row.purch, purch);
  row.recordNumber = queue.Count() + 1;
  rt::QueueAdd(queue);
}

SampleVariables::SampleVariables() {
  Fill(lastRecord, sizeof lastRecord, "");
  Fill(info, sizeof info, "");
}

rt::WindowHandle BindSample(std::string_view windowId, SampleVariables& v) {
  using namespace rt;
  const std::string_view module = windows::kModuleId;
  WindowHandle handle = 0;
  if (windowId == windows::app_frame::kId) {
    BindWindow(kBindFrame, handle, module, windowId);
  } else if (windowId == windows::search_results::kId) {
    BindWindow(kBindWindow, handle, module, windowId, {QueueRef(v.results), LongRef(v.found)});
  } else if (windowId == windows::search_parameters::kId) {
    BindWindow(kBindWindow, handle, module, windowId,
               {ZTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 31), ZTextRef(v.strings[2], 31),
                ZTextRef(v.strings[3], 31)});
  } else if (windowId == windows::creator_window::kId) {
    BindWindow(kBindWindow, handle, module, windowId,
               {LongRef(v.records), FixedTextRef(v.lastRecord, sizeof v.lastRecord)});
  } else {
    BindWindow(kBindWindow, handle, module, windowId, {FixedTextRef(v.info, sizeof v.info)});
  }
  return handle;
}

SampleWindow::SampleWindow(std::string_view windowId, SampleVariables& variables)
    : id_(windowId), handle_(BindSample(windowId, variables)), widget_(&RequireWindow(windowId)) {}

SampleWindow::~SampleWindow() { rt::ReleaseWindow(handle_); }

}  // namespace fleetscan::testsupport
