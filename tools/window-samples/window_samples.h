// Variables of the kinds each window of the catalog takes, bound as their
// procedures bind them: what the runtime's window tests and render-windows
// show the windows on outside their procedures.
#ifndef FLEETSCAN_TOOLS_WINDOW_SAMPLES_WINDOW_SAMPLES_H_
#define FLEETSCAN_TOOLS_WINDOW_SAMPLES_WINDOW_SAMPLES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "procedures/result_entry.h"
#include "runtime/core/queue.h"
#include "runtime/gui/runtime.h"

namespace fleetscan::samples {

// Sets the fixed-length text `field` of `width` to `text`, blank-padded.
void Fill(char* field, std::size_t width, std::string_view text);

// Appends a row of these fields to the results.
void AddRow(rt::Queue<procedures::ResultEntry>& queue, std::string_view code, std::string_view name,
            std::string_view number = "1234-5678-9012-3456",
            std::string_view purch = "REMOVABLE RESET BUTTON TOOL");

// Fresh variables for every window, as the procedures start with them.
struct SampleVariables {
  SampleVariables();
  rt::Queue<procedures::ResultEntry> results;
  std::int32_t found = 0;
  char strings[4][31] = {};
  std::int32_t records = 0;
  char lastRecord[30];
  char info[300];
};

// Binds the window `windowId` to the variables of `variables` its row in
// the catalog names, as its procedure binds it; returns its handle. Throws
// std::invalid_argument for a window the catalog has no row for.
rt::WindowHandle BindSample(std::string_view windowId, SampleVariables& variables);

// A window bound to sample variables, released when it goes.
class SampleBinding {
 public:
  SampleBinding(std::string_view windowId, SampleVariables& variables)
      : handle_(BindSample(windowId, variables)) {}
  ~SampleBinding() { rt::ReleaseWindow(handle_); }
  SampleBinding(const SampleBinding&) = delete;
  SampleBinding& operator=(const SampleBinding&) = delete;

  rt::WindowHandle handle() const { return handle_; }
  void Open() const { rt::OpenWindow(handle_); }

 private:
  rt::WindowHandle handle_;
};

}  // namespace fleetscan::samples

#endif  // FLEETSCAN_TOOLS_WINDOW_SAMPLES_WINDOW_SAMPLES_H_
