// Variables of the kinds each of the five windows takes, and the binding of
// a window to them: what the window tests and render-windows both bind.
#ifndef FLEETSCAN_WINDOWS_RENDER_SAMPLE_BINDINGS_H_
#define FLEETSCAN_WINDOWS_RENDER_SAMPLE_BINDINGS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/gui/runtime.h"
#include "runtime/core/queue.h"

namespace fleetscan::rt::testing {

// A row of the results list: the four fields a found record shows.
struct ResultRow {
  char code[4];
  char name[15];
  char number[20];
  char purch[30];
  std::string_view Field(std::size_t column) const;
};

// Sets the fixed-length text `field` of `width` to `text`, blank-padded.
void Fill(char* field, std::size_t width, std::string_view text);

// Appends a row of these fields to the results.
void AddRow(Queue<ResultRow>& queue, std::string_view code, std::string_view name,
            std::string_view number = "1234-5678-9012-3456",
            std::string_view purch = "REMOVABLE RESET BUTTON TOOL");

// Fresh variables for every window, as the procedures start with them.
struct SampleVariables {
  SampleVariables();
  Queue<ResultRow> results;
  std::int32_t found = 0;
  char strings[4][31] = {};
  std::int32_t records = 0;
  char lastRecord[30];
  char info[300];
};

// Binds the window `windowId` to the variables of `variables` it takes, as
// its procedure does; returns its handle.
WindowHandle BindSample(std::string_view windowId, SampleVariables& variables);

}  // namespace fleetscan::rt::testing

#endif  // FLEETSCAN_WINDOWS_RENDER_SAMPLE_BINDINGS_H_
