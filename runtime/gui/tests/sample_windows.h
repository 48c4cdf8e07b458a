// For the window tests: variables of the right kinds for each of the five
// windows, a window bound to them for the length of a test, and typed
// access to its controls.
#ifndef FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_
#define FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "runtime/queue.h"
#include "windows/catalog.h"

namespace rt::testing {

struct ResultRow {
  char code[4];
  char name[15];
  char number[20];
  char purch[30];
  std::string_view Field(std::size_t column) const;
};

// A fixed-length text of `text`, blank-padded to `width`.
void Fill(char* field, std::size_t width, std::string_view text);
std::string Fixed(std::string_view text, std::size_t width);
void AddRow(Queue<ResultRow>& queue, std::string_view code, std::string_view name);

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

// A window bound to the sample variables, released at the end of the test.
class SampleWindow {
 public:
  SampleWindow(std::string_view windowId, SampleVariables& variables);
  ~SampleWindow();
  SampleWindow(const SampleWindow&) = delete;
  SampleWindow& operator=(const SampleWindow&) = delete;

  WindowHandle handle() const { return handle_; }
  QWidget& widget() const { return *widget_; }
  void Open() const { OpenWindow(handle_); }
  template <typename W = QWidget>
  W& Control(Equate equate) const {
    W* control = qobject_cast<W*>(FindControl(id_, equate));
    EXPECT_NE(control, nullptr) << id_ << " " << equate;
    return *control;
  }

 private:
  std::string id_;
  WindowHandle handle_ = 0;
  QWidget* widget_ = nullptr;
};

// Clears the hooks a test set.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override;
  SampleVariables variables;
};

}  // namespace rt::testing

#endif  // FLEETSCAN_RUNTIME_GUI_TESTS_SAMPLE_WINDOWS_H_
