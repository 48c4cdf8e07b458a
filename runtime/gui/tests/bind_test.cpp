/*
 * Binds the sample windows to program variables and checks what comes out: the hidden window with
 * its handle and title, the order in which variables meet fields, and what a screen reader is
 * told. A SampleWindow binds when it is constructed; Open is called only where a field's contents
 * matter, as the other checks read a window that was never shown. The fixture's variables are the
 * shared state, read by the fields and written back by typing. The last two tests use no fixture,
 * because they expect BindWindow to end the process with a message.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/catalog.h"
#include "windows/definition.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;
using namespace samples;

using BindWindowTest = SampleWindowTest;

// Binding and showing are separate steps, so a window just bound already has a handle and its
// title but is not visible. The id goes with the first two checks because the loop carries on
// after a failure.
TEST_F(BindWindowTest, EachDefinitionBindsItsVariablesToAHiddenWindow) {
  for (const windows::Definition& definition : windows::ProgramWindows().definitions) {
    SampleWindow window(definition.id, variables);
    EXPECT_NE(window.handle(), 0) << definition.id;
    EXPECT_FALSE(window.widget().isVisible()) << definition.id;
    EXPECT_EQ(window.widget().windowTitle().toStdString(), definition.title);
  }
}

// An unknown id is refused with an exception the test can catch, unlike the refusals of BindWindow
// itself in the death tests below, which end the process.
TEST_F(BindWindowTest, AWindowWithoutARowInTheCatalogHasNoSampleBinding) {
  EXPECT_THROW(SampleWindow("VESKO$NOWIN", variables), std::invalid_argument);
}

// Both bindings of the same id are alive at once, each with its own handle, widget and variables.
// FindWindow knows only the id, and it answers with the window bound last.
TEST_F(BindWindowTest, EachBindingMakesAFreshWindow) {
  SampleWindow first(windows::info_window::kId, variables);
  SampleVariables others;
  SampleWindow second(windows::info_window::kId, others);
  EXPECT_NE(first.handle(), second.handle());
  EXPECT_NE(&first.widget(), &second.widget());
  EXPECT_EQ(FindWindow("INFO$INFWIN"), &second.widget());
}

// The variables go to the entry fields in the order of the rows, not by equate. Labels hold the
// numbers between (2, 3, 6 and 7), so the third string, "three", belongs to control 5.
TEST_F(BindWindowTest, SearchParametersLinkTheFieldsOfTheRowsInOrder) {
  const char* texts[] = {"one", "two", "three", "four"};
  for (int i = 0; i < 4; ++i) std::strcpy(variables.strings[i], texts[i]);
  SampleWindow window(windows::search_parameters::kId, variables);
  window.Open();
  const Equate fields[] = {1, 4, 5, 8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(window.Control<QLineEdit>(fields[i]).text(), texts[i]) << fields[i];
  }
  // And back: what is typed into the second row lands in the second string.
  QLineEdit& second = window.Control<QLineEdit>(windows::search_parameters::kString2Entry);
  // Without this the typed letters would join the "two" already in the field.
  second.clear();
  QTest::keyClicks(&second, "zebra");
  EXPECT_STREQ(variables.strings[1], "zebra");
  // The neighbour is read as well, so that a link off by one row shows up.
  EXPECT_STREQ(variables.strings[0], "one");
}

// The ampersand marks the access letter: it stays in the button's text and is absent from its
// accessible name. The name is trimmed here, so outer blanks are left out of this comparison; the
// table of roles and names further down compares the same two names exactly.
TEST_F(BindWindowTest, ButtonTextsKeepTheirBlanksAndReadWithoutTheAccessMark) {
  SampleWindow window(windows::search_results::kId, variables);
  struct Case { Equate equate; const char* text; const char* spoken; };
  const Case table[] = {{5, " Next &Item ", "Next Item"}, {6, "  E&xit  ", "Exit"}};
  for (const Case& c : table) {
    QPushButton& button = window.Control<QPushButton>(c.equate);
    EXPECT_EQ(button.text(), c.text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name).trimmed(), c.spoken);
  }
}

// A label's buddy is the control that receives the focus when the label's access letter is typed.
// Each pair is label first, then field; the numbers alone do not tell which is which, as 2 labels
// 1 but 3 labels 4.
TEST_F(BindWindowTest, EntryLabelsAreTheBuddiesOfTheirFields) {
  SampleWindow window(windows::search_parameters::kId, variables);
  for (const auto& [label, field] : {std::pair<Equate, Equate>{2, 1}, {3, 4}, {6, 5}, {7, 8}}) {
    EXPECT_EQ(window.Control<QLabel>(label).buddy(), &window.Control(field)) << label;
  }
}

// What a screen reader tells: each window as a frame or a dialog, and the
// names, roles and descriptions of the controls a user must tell apart.
TEST_F(BindWindowTest, AssistiveTechnologyReadsTheRolesNamesAndDescriptions) {
  struct Case {
    std::string_view windowId;
    Equate equate;  // 0: the window itself
    QAccessible::Role role;
    const char* name;
    const char* description;  // nullptr: not checked
  };
  // The ids and equates are written out rather than taken from the window headers, so renumbering
  // a control means changing its row here too.
  const Case table[] = {
      {"$APPWIN", 0, QAccessible::Window, "Fleetscan for Windows Demo", nullptr},
      {"VESKO$SKREL", 0, QAccessible::Dialog, "Fleetscan", nullptr},
      {"VESKO$SPWIN", 0, QAccessible::Dialog, "Search Parameters", nullptr},
      {"CREATOR$CREWIN", 0, QAccessible::Dialog, "Creating DemoFile", nullptr},
      {"INFO$INFWIN", 0, QAccessible::Dialog, "Info", nullptr},
      {"VESKO$SKREL", 1, QAccessible::Tree, "Records found", nullptr},
      {"VESKO$SKREL", 2, QAccessible::ProgressBar, "Position in the file of the last record listed", nullptr},
      {"VESKO$SKREL", 5, QAccessible::Button, "Next Item", nullptr},
      {"VESKO$SKREL", 6, QAccessible::Button, "Exit", nullptr},
      {"VESKO$SPWIN", 1, QAccessible::EditableText, "Record Contains",
       "For the first time try an 'E' so you can have a look at the contents of your DemoFile. Then try the "
       "contents of the last record that you entered while creating your DemoFile. This way you can check the "
       "speed of Fleetscan."},
      {"VESKO$SPWIN", 4, QAccessible::EditableText, "And Record Contains, 2nd", nullptr},
      {"VESKO$SPWIN", 5, QAccessible::EditableText, "And Record Contains, 3rd", nullptr},
      {"VESKO$SPWIN", 8, QAccessible::EditableText, "And Record Contains, 4th", nullptr},
      {"VESKO$SPWIN", 13, QAccessible::Button, "OK", nullptr},
      {"CREATOR$CREWIN", 2, QAccessible::EditableText, "Number of Records", "Try 500 for starters"},
      {"CREATOR$CREWIN", 5, QAccessible::EditableText, "Contents of Last Record",
       "For testing the speed of Fleetscan"},
      {"CREATOR$CREWIN", 10, QAccessible::ProgressBar, "Records written", nullptr},
      {"$APPWIN", -3, QAccessible::Button, "Info", nullptr},
  };
  for (const Case& c : table) {
    // The window and equate name the failing row, since the checks themselves do not mention them.
    SCOPED_TRACE(std::string(c.windowId) + " " + std::to_string(c.equate));
    SampleWindow window(c.windowId, variables);
    // Equate 0 has to be picked out before Control is called, as it stands for the window and not
    // for one of its controls.
    QWidget& widget = c.equate == 0 ? window.widget() : window.Control(c.equate);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    // A null description leaves the row silent on the matter; it does not claim that the control
    // has none.
    if (c.description != nullptr) {
      EXPECT_EQ(accessible->text(QAccessible::Description), c.description);
    }
  }
}

// The check itself is tested with its cases beside the definitions; here,
// that a binding it refuses stops the program with its words.
TEST(BindWindowDeathTest, AMismatchStopsTheProgramNamingTheWindowAndTheControl) {
  // There is no fixture here, so the test hands over the catalog itself; otherwise the binding
  // would be refused for the want of it, as in the next test, and not for the mismatch.
  UseWindowCatalog(windows::ProgramWindows());
  SampleVariables v;
  WindowHandle handle = 0;
  // The two references are swapped on purpose: the text comes first and so meets control 2, which
  // takes a number. EXPECT_DEATH runs the call in a child process and matches its error output
  // against a regular expression, hence the escaped dollar sign.
  EXPECT_DEATH(BindWindow(kBindWindow, handle, windows::kModuleId, "CREATOR$CREWIN",
                          {FixedTextRef(v.lastRecord, 30), LongRef(v.records)}),
               "programming error: window \"CREATOR\\$CREWIN\", control 2.*whole number");
}

// The windows are the program's to hand over at start-up: a binding before
// that is a fault of the program.
TEST(BindWindowDeathTest, ABindingBeforeTheProgramHandedOverItsWindowsStopsTheProgram) {
  // No UseWindowCatalog call comes first, which is the very condition under test.
  WindowHandle handle = 0;
  EXPECT_DEATH(BindWindow(kBindFrame, handle, windows::kModuleId, "$APPWIN"),
               "programming error: window \"\\$APPWIN\" is bound before the program handed over its windows");
}

}  // namespace

}  // namespace fleetscan::rt::testing
