/*
 * Follows text between the keyboard, the entry fields and the program's variables. The validators
 * are first tried alone on whole strings; then keys, key events and a paste go to fields of opened
 * windows, and the tests compare the field's text with the variable behind it. Accepted input
 * reaches the variable at once, while refused input leaves both as they were. In the other
 * direction a changed variable shows only after Open or Redisplay, so tests set variables before
 * the one or call the other.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

#include "runtime/gui/entry_validators.h"
#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;
using namespace samples;

// QValidator::validate takes its text and cursor position by reference and may change them, so it
// gets a copy. Only the verdict is returned.
QValidator::State Check(const QValidator& validator, const QString& text) {
  QString input = text;
  int position = 0;
  return validator.validate(input, position);
}

// A single unfit character makes the whole text invalid: the third refused case has an o acute,
// which Latin-1 does hold, between letters it does not. Empty text is acceptable here, where the
// number validator calls it unfinished.
TEST(Latin1Validator, TakesPrintableLatin1CharactersOnly) {
  const Latin1Validator validator;
  struct Case { const char* utf8; QValidator::State state; };
  const Case table[] = {
      {"ZEBRA quartz 42", QValidator::Acceptable},
      {"", QValidator::Acceptable},
      {"Caf\u00e9 \u00ff\u00a0\u00bf", QValidator::Acceptable},
      {"5 \u20ac", QValidator::Invalid},          // the euro sign has no Latin-1 byte
      {"\U0001F69A", QValidator::Invalid},        // nor has a lorry
      {"\u0141\u00f3d\u017a", QValidator::Invalid},
      {"tab\there", QValidator::Invalid},
      {"\u0085", QValidator::Invalid},            // a C1 control
  };
  for (const Case& c : table) EXPECT_EQ(Check(validator, QString::fromUtf8(c.utf8)), c.state) << c.utf8;
}

// The limit counts digits, not characters, so "-123456789" passes with ten characters while
// "1234567890" fails. Intermediate matters for "" and "-": a line edit lets such text stand, and
// without that a user could neither empty the field nor begin a negative number.
TEST(NumberValidator, TakesUpToNineDigitsWithAnOptionalMinus) {
  const NumberValidator validator(9, nullptr);
  struct Case { const char* utf8; QValidator::State state; };
  const Case table[] = {
      {"500", QValidator::Acceptable},        {"123456789", QValidator::Acceptable},
      {"-123456789", QValidator::Acceptable}, {"", QValidator::Intermediate},
      {"-", QValidator::Intermediate},        {"1234567890", QValidator::Invalid},
      {"+5", QValidator::Invalid},            {"5-", QValidator::Invalid},
      {"12a", QValidator::Invalid},           {"1 000", QValidator::Invalid},
      {"\u0661\u0662", QValidator::Invalid},  // digits of another script
  };
  for (const Case& c : table) EXPECT_EQ(Check(validator, QString::fromUtf8(c.utf8)), c.state) << c.utf8;
}

using EntryTest = SampleWindowTest;

// Of the 35 letters typed the first 30 are kept and the rest dropped; the string read back ends at
// its NUL, so its length is checked too.
TEST_F(EntryTest, ANulTextTakesUpToItsCapacityAndIsStoredAsLatin1) {
  SampleWindow parameters(windows::search_parameters::kId, variables);
  parameters.Open();
  QLineEdit& first = parameters.Control<QLineEdit>(windows::search_parameters::kString1Entry);
  QTest::keyClicks(&first, QString(35, u'e'));
  EXPECT_EQ(std::string(variables.strings[0]), std::string(30, 'e'));
  first.clear();
  QTest::keyClicks(&first, "caf");
  // QTest types ASCII only; this is the key event of a keyboard with an e acute.
  QKeyEvent eAcute(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u00e9"));
  // The event goes straight to the field and is handled before sendEvent returns, so the variable
  // can be read on the next line.
  QApplication::sendEvent(&first, &eAcute);
  // One byte for the accented letter shows the Latin-1 storage; UTF-8 would have taken two.
  EXPECT_STREQ(variables.strings[0], "caf\xE9");
}

// The x and y around the euro sign would be fine alone, yet neither is inserted: a paste is taken
// or refused as one edit. The tooltip names only the character at fault.
TEST_F(EntryTest, APasteWithACharacterOutsideLatin1IsRefusedWhole) {
  SampleWindow parameters(windows::search_parameters::kId, variables);
  parameters.Open();
  QLineEdit& first = parameters.Control<QLineEdit>(windows::search_parameters::kString1Entry);
  QTest::keyClicks(&first, "abc");
  QApplication::clipboard()->setText(QString::fromUtf8("x\u20acy"));
  first.paste();
  EXPECT_EQ(first.text(), "abc");
  EXPECT_STREQ(variables.strings[0], "abc");
  EXPECT_EQ(QToolTip::text().toStdString(),
            "\u201C\u20ac\u201D cannot be entered here: the field takes Latin-1 characters only");
}

// A character a field cannot hold, typed, is refused with the reason in a
// tooltip at the field; the field's text and variable stay as they were.
TEST_F(EntryTest, ARefusedCharacterSaysWhyAtTheField) {
  struct Case {
    std::string_view window;
    Equate entry;
    const char* before;  // typed first, all taken
    const char* typed;   // UTF-8, one key's text
    const char* reason;  // UTF-8
  };
  namespace p = windows::search_parameters;
  namespace c = windows::creator_window;
  // The table keeps a bare pointer into this string, so it must outlive the table.
  const std::string thirty(30, 'e');
  const Case table[] = {
      {p::kId, p::kString1Entry, "abc", "\u20ac",
       "\u201C\u20ac\u201D cannot be entered here: the field takes Latin-1 characters only"},
      {p::kId, p::kString4Entry, "", "\U0001F69A",
       "\u201C\U0001F69A\u201D cannot be entered here: the field takes Latin-1 characters only"},
      {c::kId, c::kLastRecordTextEntry, thirty.c_str(), "e", "The field takes at most 30 characters"},
      {c::kId, c::kRecordsEntry, "12", "x", "\u201Cx\u201D cannot be entered here: the field takes a whole number"},
      {c::kId, c::kRecordsEntry, "12", "-", "A minus sign can only come first"},
      {c::kId, c::kRecordsEntry, "123456789", "5", "The field takes at most 9 digits"},
  };
  for (const Case& k : table) {
    SCOPED_TRACE(k.typed);
    // New variables for each case, so that text stored by one is not shown by the next.
    SampleVariables fresh;
    SampleWindow window(k.window, fresh);
    window.Open();
    // The focus set below takes effect only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget()));
    auto& field = window.Control<QLineEdit>(k.entry);
    field.setFocus();
    // A number field opens showing its variable, "0" for a fresh one, which would otherwise mix
    // with the digits typed next.
    field.clear();
    QTest::keyClicks(&field, k.before);
    // The starting text must have been taken whole, or the refusal that follows could have another
    // cause.
    ASSERT_EQ(field.text(), k.before);
    const QString typed = QString::fromUtf8(k.typed);
    // Sending the text with the event gets round the ASCII limit of keyClicks and delivers the
    // lorry, two UTF-16 units, as one key's text.
    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, typed, Qt::NoModifier);
    EXPECT_EQ(field.text(), k.before);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), k.reason);
    // The variable holds what the field shows: shown anew, it is the same.
    Redisplay(0);
    EXPECT_EQ(field.text(), k.before);
    // Dismissed so that it does not linger into the next case. No two rows share a reason, so the
    // text comparison also tells an old tooltip from a new one.
    QToolTip::hideText();
  }
}

// Only the padding at the end is hidden; the two leading blanks belong to the text and are shown.
// Typing "ER" gives seven characters, stored with 23 of padding to fill the 30. The later "X"
// checks that a shorter text leaves nothing of the longer one behind.
TEST_F(EntryTest, AFixedTextIsShownWithoutItsPaddingAndStoredPadded) {
  Fill(variables.lastRecord, sizeof variables.lastRecord, "  OLD");
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  QLineEdit& text = creator.Control<QLineEdit>(windows::creator_window::kLastRecordTextEntry);
  EXPECT_EQ(text.text(), "  OLD");
  EXPECT_EQ(text.maxLength(), 30);
  QTest::keyClicks(&text, "ER");
  EXPECT_EQ(std::string(variables.lastRecord, 30), Fixed("  OLDER", 30));
  text.clear();
  QTest::keyClicks(&text, "X");
  EXPECT_EQ(std::string(variables.lastRecord, 30), Fixed("X", 30));
}

TEST_F(EntryTest, TheNumberEntryTakesNineDigitsAndAMinus) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  QLineEdit& number = creator.Control<QLineEdit>(windows::creator_window::kRecordsEntry);
  EXPECT_EQ(number.text(), "0");
  number.clear();
  // Each key is judged by itself: the first nine digits are taken and only the tenth is refused.
  QTest::keyClicks(&number, "1234567890");
  EXPECT_EQ(number.text(), "123456789");
  EXPECT_EQ(variables.records, 123456789);
  number.clear();
  // The x is refused without harm to the -42 before it.
  QTest::keyClicks(&number, "-42x");
  EXPECT_EQ(variables.records, -42);
  number.clear();
  // An empty field stores zero, although the validator calls empty text unfinished.
  EXPECT_EQ(variables.records, 0);
}

TEST_F(EntryTest, TypingIntoAFieldGivenTheFocusReplacesItsValue) {
  variables.records = 99;
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&creator.widget()));
  QLineEdit& number = creator.Control<QLineEdit>(windows::creator_window::kRecordsEntry);
  // The focus goes to another field first, so that the next call really moves it back. Arriving
  // there must leave the old value selected: if it were not, "500" would be added to the "99"
  // instead of replacing it.
  SelectControl(5);
  SelectControl(2);  // as after a refused count
  QTest::keyClicks(&number, "500");
  EXPECT_EQ(number.text(), "500");
  EXPECT_EQ(variables.records, 500);
}

TEST_F(EntryTest, FieldsShowTheirVariablesOnOpenAndOnRedisplay) {
  SampleWindow results(windows::search_results::kId, variables);
  // Set after the binding but before Open, which shows that the field reads its variable on
  // opening.
  variables.found = 1234;
  results.Open();
  QLineEdit& count = results.Control<QLineEdit>(windows::search_results::kFoundCountField);
  EXPECT_EQ(count.text(), "1234");
  EXPECT_TRUE(count.isReadOnly());
  // The largest 32-bit value has ten digits, one more than the number entry lets a user type; a
  // field that only displays is not held to that limit. Redisplay(7) and Redisplay(0) both bring
  // this field up to date.
  variables.found = 2147483647;
  Redisplay(7);
  EXPECT_EQ(count.text(), "2147483647");
  variables.found = -1;
  Redisplay(0);
  EXPECT_EQ(count.text(), "-1");
}

// Wrapping follows the widget's width and is a matter of drawing only, so the text read back has
// no line breaks added, nor the padding of its variable.
TEST_F(EntryTest, TheInfoTextIsWrappedAndCannotBeEdited) {
  Fill(variables.info, sizeof variables.info, "This simple demo shows how easy it is");
  SampleWindow info(windows::info_window::kId, variables);
  info.Open();
  QPlainTextEdit& text = info.Control<QPlainTextEdit>(windows::info_window::kInfoTextField);
  EXPECT_EQ(text.toPlainText(), "This simple demo shows how easy it is");
  EXPECT_TRUE(text.isReadOnly());
  EXPECT_EQ(text.lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

}  // namespace

}  // namespace fleetscan::rt::testing
