// Variables of the kinds each window of the catalog takes, bound as their
// procedures bind them: what the runtime's window tests and render-windows
// show the windows on.
#ifndef FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_
#define FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "procedures/result_entry.h"
#include "runtime/core/queue.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"

namespace fleetscan::testsupport {

// Sets the fixed-length text `field` of `width` to `text`, blank-padded.
void Fill(char* field, std::size_t width, std::string_view text);
// A fixed-length text of `text`, blank-padded to `width`.
std::string Fixed(std::string_view text, std::size_t width);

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
class SampleWindow {
 public:
  SampleWindow(std::string_view windowId, SampleVariables& variables);
  ~SampleWindow();
  SampleWindow(const SampleWindow&) = delete;
  SampleWindow& operator=(const SampleWindow&) = delete;

  rt::WindowHandle handle() const { return handle_; }
  QWidget& widget() const { return *widget_; }
  void Open() const { rt::OpenWindow(handle_); }
  // Throws MissingControl when there is no such control of that kind.
  template <typename W = QWidget>
  W& Control(rt::Equate equate) const {
    return Require<W>(id_, equate);
  }

 private:
  std::string id_;
  rt::WindowHandle handle_ = 0;
  QWidget* widget_;
};

// A window test with sample variables at hand.
class SampleWindowTest : public WindowTest {
 protected:
  SampleVariables variables;
};

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_SAMPLE_WINDOWS_H_
