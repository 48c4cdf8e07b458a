// What assistive technology is told about the controls, through Qt's
// accessibility interfaces (the AT-SPI test reads the same over D-Bus).
#include <QAccessible>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "runtime/gui/gauge.h"
#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

using namespace testsupport;
using AccessibilityTest = SampleWindowTest;

QAccessibleInterface& Accessible(QObject& object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&object);
  if (accessible == nullptr) throw MissingControl("no accessible interface");
  return *accessible;
}

// The count under "Records Found" is text that cannot be edited: read-only,
// with no editing offered, its number read as its text.
TEST_F(AccessibilityTest, TheFoundCountIsReadOnlyText) {
  variables.found = 1234;
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QAccessibleInterface& count = Accessible(results.Control<QLineEdit>(windows::search_results::kFoundCountField));
  EXPECT_TRUE(count.state().readOnly);
  EXPECT_FALSE(count.state().editable);
  EXPECT_EQ(count.editableTextInterface(), nullptr);
  ASSERT_NE(count.textInterface(), nullptr);
  EXPECT_EQ(count.textInterface()->text(0, count.textInterface()->characterCount()), "1234");
  EXPECT_EQ(count.text(QAccessible::Name), "Records Found");
  // A field the user types into stays editable.
  SampleWindow creator(windows::creator_window::kId, variables);
  QAccessibleInterface& records = Accessible(creator.Control<QLineEdit>(windows::creator_window::kRecordsEntry));
  EXPECT_TRUE(records.state().editable);
  EXPECT_NE(records.editableTextInterface(), nullptr);
}

// Both gauges report their real range, a percentage.
TEST_F(AccessibilityTest, TheGaugesReportZeroToAHundred) {
  const struct {
    std::string_view window;
    Equate gauge;
  } cases[] = {{windows::search_results::kId, windows::search_results::kGauge},
               {windows::creator_window::kId, windows::creator_window::kGauge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    SampleWindow window(c.window, variables);
    window.Open();
    SetControlProperty(c.gauge, "VALUE", 42.6);
    Gauge& gauge = window.Control<Gauge>(c.gauge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gauge.ShownPercent() == 42.6; }));
    QAccessibleValueInterface* value = Accessible(gauge).valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100.0);
    EXPECT_EQ(value->currentValue().toDouble(), 43.0);
  }
}

// The file's strip under the results is a named chart with a description,
// whose value says in words what it shows.
TEST_F(AccessibilityTest, TheFileStripIsANamedChartReadInWords) {
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  SetControlProperty(windows::search_results::kFileStrip, "MARK", 10);
  SetControlProperty(windows::search_results::kFileStrip, "MARK", 30);
  SetControlProperty(windows::search_results::kFileStrip, "READ", 45.5);
  QAccessibleInterface& strip = Accessible(results.Control(windows::search_results::kFileStrip));
  EXPECT_EQ(strip.role(), QAccessible::Chart);
  EXPECT_EQ(strip.text(QAccessible::Name), "Records found in the file");
  EXPECT_FALSE(strip.text(QAccessible::Description).isEmpty());
  EXPECT_EQ(strip.text(QAccessible::Value).toStdString(), "2 records marked, 45% of the file read");
}

// The toolbar is a named toolbar; its buttons say what they do, not only
// their names.
TEST_F(AccessibilityTest, TheToolbarAndItsButtonsSayWhatTheyAre) {
  SampleWindow frame(windows::app_frame::kId, variables);
  auto* strip = frame.widget().findChild<QFrame*>(QStringLiteral("toolbar"));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Accessible(*strip).role(), QAccessible::ToolBar);
  EXPECT_EQ(Accessible(*strip).text(QAccessible::Name), "Toolbar");
  const struct {
    Equate button;
    const char* name;
    const char* description;
  } cases[] = {{windows::app_frame::kCreateButton, "Create", "Create (new) Test File"},
               {windows::app_frame::kFleetscanButton, "Fleetscan", "Do Speed Test"},
               {windows::app_frame::kInfoButton, "Info", "Shows a short text about this demonstration"}};
  for (const auto& c : cases) {
    QAccessibleInterface& button = Accessible(frame.Control<QPushButton>(c.button));
    EXPECT_EQ(button.text(QAccessible::Name), c.name);
    EXPECT_EQ(button.text(QAccessible::Description), c.description);
  }
}

}  // namespace
}  // namespace fleetscan::rt::testing
