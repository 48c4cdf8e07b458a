/*
 * Checks the message box that ShowMessage puts up: its text, title, width and icon, and that the
 * call lasts until the box is closed. Each test installs a message hook, which receives the live
 * box, inspects it and closes it, at once or by a timer. Without that closing step ShowMessage
 * would not return. Results needed afterwards are carried out of the hook in captured locals.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;

using MessageBoxTest = SampleWindowTest;

TEST_F(MessageBoxTest, ShowsTheTextAndCaptionModallyUntilTheUserClosesIt) {
  int shown = 0;
  SetMessageHook([&](QMessageBox& box) {
    ++shown;
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    // The message goes in with é as the single byte E9 and must come out as the Unicode character,
    // so the bytes are not read as UTF-8.
    EXPECT_EQ(box.text(), QString::fromUtf8("Caf\u00e9 ferm\u00e9"));
    // The caption stays empty as given, even though the title falls back to the program's name.
    EXPECT_EQ(MessageCaption(box), "");
    EXPECT_EQ(box.windowTitle(), "Fleetscan Demo");
    EXPECT_EQ(box.icon(), QMessageBox::Information);
    QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
  });
  SetProgramName("Fleetscan Demo");
  ShowMessage("Caf\xE9 ferm\xE9", "", kIconAsterisk);
  // Proves that the hook ran, and just once; otherwise the checks inside it could be skipped
  // unnoticed.
  EXPECT_EQ(shown, 1);
}

TEST_F(MessageBoxTest, ReturnsOnlyAfterTheBoxIsClosed) {
  QMessageBox* open = nullptr;
  SetMessageHook([&](QMessageBox& box) {
    open = &box;
    // The click comes after the hook has returned, so ShowMessage has to keep processing events by
    // itself. With the box as context, the timer is dropped if the box goes first.
    QTimer::singleShot(10, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
  });
  ShowMessage("Try at least 100 records!", "", kIconNone);
  // Only compared with null, as the box may no longer exist here.
  ASSERT_NE(open, nullptr);
}

// A short message does not make the box too narrow for its title, beside
// the title bar's icon and buttons.
TEST_F(MessageBoxTest, IsWideEnoughForItsWholeTitle) {
  const struct {
    std::string_view caption;
    std::string_view icon;
  } cases[] = {{"", kIconNone}, {"", kIconAsterisk}, {"A caption that is far longer than the message under it", kIconHand}};
  for (const auto& [caption, icon] : cases) {
    SCOPED_TRACE(caption);
    int titleWidth = 0, boxWidth = 0;
    SetMessageHook([&](QMessageBox& box) {
      QFont bold = box.font();
      bold.setBold(true);
      // Estimates the title bar: the title in bold plus three line heights for icon and buttons. A
      // title 120 pixels wide in a font 16 high needs 120 + 48 = 168.
      titleWidth = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 3 * QFontMetrics(bold).height();
      boxWidth = box.width();
      box.button(QMessageBox::Ok)->click();
    });
    SetProgramName("Fleetscan Demo");
    ShowMessage("OK.", caption, icon);
    // Were the hook never called, both widths would be 0 and the next check would pass for
    // nothing.
    EXPECT_GT(titleWidth, 0);
    EXPECT_GE(boxWidth, titleWidth);
  }
}

TEST_F(MessageBoxTest, MapsTheStockIconsToQtsStandardIcons) {
  // Gives the application an icon, so that the first case below has a pixmap to show.
  QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  struct Case {
    std::string_view iconText;
    QMessageBox::Icon icon;
    bool pixmap;
  };
  // The explicit length 4 matters because a text may hold a zero byte, where a plain literal would
  // be cut short. The last two bytes are the icon's number, low byte first: 00 7F is 0x7F00, or
  // 32512.
  const Case table[] = {
      {{"\xFF\x01\x00\x7F", 4}, QMessageBox::NoIcon, true},  // 32512, the application's own
      {{"\xFF\x01\x01\x7F", 4}, QMessageBox::Critical, true},
      {{"\xFF\x01\x02\x7F", 4}, QMessageBox::Question, true},
      {kIconExclamation, QMessageBox::Warning, true},
      {kIconAsterisk, QMessageBox::Information, true},
      {{"\xFF\x01\x05\x7F", 4}, QMessageBox::NoIcon, false},  // no such stock icon
      {{"\xFE\x01\x04\x7F", 4}, QMessageBox::NoIcon, false},  // not an icon text
      {kIconNone, QMessageBox::NoIcon, false},
  };
  for (const Case& c : table) {
    SetMessageHook([&](QMessageBox& box) {
      EXPECT_EQ(box.icon(), c.icon) << static_cast<int>(c.iconText.size());
      // Needed beside the icon check, since NoIcon is reported both for the application's own icon
      // and for no icon at all.
      EXPECT_EQ(!box.iconPixmap().isNull(), c.pixmap) << static_cast<int>(c.icon);
      box.accept();
    });
    ShowMessage("message", "", c.iconText);
  }
  // All tests share one QApplication, so the icon must not carry over to later ones.
  QApplication::setWindowIcon({});
}

// A caption given is the title; an empty one gives the program's name, on
// the short box as on the long one.
TEST_F(MessageBoxTest, TheTitleIsTheCaptionOrTheProgramsName) {
  SetProgramName("Fleetscan Demo");
  struct Case { std::string_view message, caption; const char* title; };
  const Case table[] = {{"Try at least 100 records!", "", "Fleetscan Demo"},
                        {"You have to create a DemoFile first (Choose Create)", "", "Fleetscan Demo"},
                        {"message", "Caption", "Caption"}};
  for (const Case& c : table) {
    SetMessageHook([&](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), c.title);
      EXPECT_EQ(MessageCaption(box), c.caption);
      box.accept();
    });
    ShowMessage(c.message, c.caption, kIconNone);
  }
}

}  // namespace
}  // namespace fleetscan::rt::testing
