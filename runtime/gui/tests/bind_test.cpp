#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/support/sample_windows.h"
#include "windows/catalog.h"
#include "windows/definition.h"

namespace fleetscan::rt::testing {
namespace {

using testsupport::AddRow;
using testsupport::Fill;
using testsupport::Fixed;
using testsupport::SampleVariables;
using testsupport::SampleWindow;
using WindowTest = testsupport::SampleWindowTest;

using BindWindowTest = WindowTest;

TEST_F(BindWindowTest, EachDefinitionBindsItsVariablesToAHiddenWindow) {
  for (const windows::Definition& definition : windows::AllDefinitions()) {
    SampleWindow window(definition.id, variables);
    EXPECT_NE(window.handle(), 0) << definition.id;
    EXPECT_FALSE(window.widget().isVisible()) << definition.id;
    EXPECT_EQ(window.widget().windowTitle().toStdString(), definition.title);
  }
}

TEST_F(BindWindowTest, EachBindingMakesAFreshWindow) {
  SampleWindow first("INFO$INFWIN", variables);
  SampleVariables others;
  SampleWindow second("INFO$INFWIN", others);
  EXPECT_NE(first.handle(), second.handle());
  EXPECT_NE(&first.widget(), &second.widget());
  EXPECT_EQ(FindWindow("INFO$INFWIN"), &second.widget());
}

TEST_F(BindWindowTest, SearchParametersLinkTheFieldsOfTheRowsInOrder) {
  const char* texts[] = {"one", "two", "three", "four"};
  for (int i = 0; i < 4; ++i) std::strcpy(variables.strings[i], texts[i]);
  SampleWindow window("VESKO$SPWIN", variables);
  window.Open();
  const Equate fields[] = {1, 4, 5, 8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(window.Control<QLineEdit>(fields[i]).text(), texts[i]) << fields[i];
  }
  // And back: what is typed into the second row lands in the second string.
  QLineEdit& second = window.Control<QLineEdit>(4);
  second.clear();
  QTest::keyClicks(&second, "zebra");
  EXPECT_STREQ(variables.strings[1], "zebra");
  EXPECT_STREQ(variables.strings[0], "one");
}

TEST_F(BindWindowTest, ButtonTextsKeepTheirBlanksAndReadWithoutTheAccessMark) {
  SampleWindow window("VESKO$SKREL", variables);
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

TEST_F(BindWindowTest, EntryLabelsAreTheBuddiesOfTheirFields) {
  SampleWindow window("VESKO$SPWIN", variables);
  window.Open();
  QLineEdit& fourth = window.Control<QLineEdit>(8);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&fourth);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "And Record Contains");
}

// The check itself is tested with its cases beside the definitions; here,
// that a binding it refuses stops the program with its words.
TEST(BindWindowDeathTest, AMismatchStopsTheProgramNamingTheWindowAndTheControl) {
  SampleVariables v;
  WindowHandle handle = 0;
  EXPECT_DEATH(BindWindow(kBindWindow, handle, windows::kModuleId, "CREATOR$CREWIN",
                          {FixedTextRef(v.lastRecord, 30), LongRef(v.records)}),
               "programming error: window \"CREATOR\\$CREWIN\", control 2.*whole number");
}

}  // namespace

}  // namespace fleetscan::rt::testing
