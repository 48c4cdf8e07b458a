#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "runtime/gui/tests/sample_windows.h"
#include "windows/catalog.h"
#include "windows/definition.h"

namespace fleetscan::rt::testing {
namespace {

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

struct Mismatch {
  const char* name;
  std::function<void(SampleVariables&)> bind;
  const char* message;
};

class MismatchTest : public ::testing::TestWithParam<Mismatch> {};

TEST_P(MismatchTest, IsRefusedNamingTheWindowAndTheControl) {
  SampleVariables v;
  EXPECT_DEATH(GetParam().bind(v), GetParam().message);
}

WindowHandle handle = 0;
const Mismatch kMismatches[] = {
    {"TooFew",
     [](SampleVariables& v) {
       BindWindow(kBindWindow, handle, windows::kModuleId, "VESKO$SPWIN",
                  {ZTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 31), ZTextRef(v.strings[2], 31)});
     },
     "VESKO\\$SPWIN.*control 8"},
    {"TooMany",
     [](SampleVariables& v) {
       BindWindow(kBindWindow, handle, windows::kModuleId, "INFO$INFWIN",
                  {FixedTextRef(v.info, 300), LongRef(v.found)});
     },
     "INFO\\$INFWIN.* takes 1 variables, but 2"},
    {"FrameWithAVariable",
     [](SampleVariables& v) {
       BindWindow(kBindFrame, handle, windows::kModuleId, "$APPWIN", {LongRef(v.found)});
     },
     "\\$APPWIN.* takes 0 variables"},
    {"SwappedTypes",
     [](SampleVariables& v) {
       BindWindow(kBindWindow, handle, windows::kModuleId, "CREATOR$CREWIN",
                  {FixedTextRef(v.lastRecord, 30), LongRef(v.records)});
     },
     "CREATOR\\$CREWIN.*control 2.*whole number"},
    {"WrongCapacity",
     [](SampleVariables& v) {
       BindWindow(kBindWindow, handle, windows::kModuleId, "VESKO$SPWIN",
                  {ZTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 21), ZTextRef(v.strings[2], 31),
                   ZTextRef(v.strings[3], 31)});
     },
     "VESKO\\$SPWIN.*control 4.*31 bytes"},
    {"FixedForNulText",
     [](SampleVariables& v) {
       BindWindow(kBindWindow, handle, windows::kModuleId, "VESKO$SPWIN",
                  {FixedTextRef(v.strings[0], 31), ZTextRef(v.strings[1], 31), ZTextRef(v.strings[2], 31),
                   ZTextRef(v.strings[3], 31)});
     },
     "VESKO\\$SPWIN.*control 1"},
    {"WrongKind",
     [](SampleVariables& v) {
       BindWindow(kBindFrame, handle, windows::kModuleId, "INFO$INFWIN", {FixedTextRef(v.info, 300)});
     },
     "INFO\\$INFWIN.*kind 3"},
    {"UnknownWindow",
     [](SampleVariables&) { BindWindow(kBindWindow, handle, windows::kModuleId, "VESKO$NOWIN"); },
     "VESKO\\$NOWIN"},
};

INSTANTIATE_TEST_SUITE_P(BindWindow, MismatchTest, ::testing::ValuesIn(kMismatches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace fleetscan::rt::testing
