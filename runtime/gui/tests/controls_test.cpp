#include <QAbstractItemModel>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest-spi.h>

#include <filesystem>
#include <vector>

#include "runtime/gui/bound_window.h"
#include "runtime/gui/elided_label.h"
#include "runtime/gui/testing.h"
#include "tests/support/sample_windows.h"
#include "windows/arrangement.h"
#include "windows/catalog.h"
#include "windows/definition.h"
#include "windows/info_window.h"
#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::rt::testing {
namespace {

// The sample windows, their variables and the fixture that binds them.
using namespace testsupport;
using namespace samples;

using ControlsTest = SampleWindowTest;

QString Cell(const QTreeView& list, int row, int column) {
  return list.model()->index(row, column).data().toString();
}

TEST_F(ControlsTest, TheListShowsTheQueueWhenRedisplayedAndKeepsItsSelection) {
  AddRow(variables.results, "BABA", "BABASHIPA");
  AddRow(variables.results, "WEGU", "WEGULOUWEWANGO");
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
  ASSERT_EQ(list.model()->rowCount(), 2);
  EXPECT_EQ(Cell(list, 0, 0), "BABA");
  EXPECT_EQ(Cell(list, 1, 1), "WEGULOUWEWANGO");
  EXPECT_EQ(Cell(list, 1, 2), "1234-5678-9012-3456");
  const char* headers[] = {"Code", "Name", "Number", "Purch"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
  }

  SelectControl(1, 2);
  EXPECT_EQ(list.currentIndex().row(), 1);
  AddRow(variables.results, "KIDO", "KIDOPIRXOH");
  EXPECT_EQ(list.model()->rowCount(), 2) << "shown before the redisplay";
  Redisplay(0);
  EXPECT_EQ(list.model()->rowCount(), 3);
  EXPECT_EQ(Cell(list, 2, 0), "KIDO");
  EXPECT_EQ(list.currentIndex().row(), 1);

  QueueFree(variables.results);
  Redisplay(1);
  EXPECT_EQ(list.model()->rowCount(), 0);
}

// An item view lays itself out in steps, each posted for the next turn of
// the event loop: its rows, then its scroll bars, then their room.
void LetTheViewLayOut() {
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

// The demo's codes: each initial followed by each syllable.
std::vector<QString> DemoCodes() {
  std::vector<QString> codes;
  for (const char* initial : {"B", "C", "D", "F", "G", "H", "J", "K", "L", "M", "N", "P", "R", "S", "T", "V", "W"}) {
    for (const char* syllable : {"ABA", "OCE", "IDO", "UFI", "EGU"}) {
      codes.push_back(QString::fromLatin1(initial) + QString::fromLatin1(syllable));
    }
  }
  return codes;
}

// The application's font for a scope: the user's font size, as 144 dpi
// makes it for 9 points at 96 dpi.
class ApplicationFontSize {
 public:
  explicit ApplicationFontSize(double points) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSizeF(points);
    QApplication::setFont(font);
  }
  ~ApplicationFontSize() { QApplication::setFont(saved_); }
  ApplicationFontSize(const ApplicationFontSize&) = delete;
  ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

 private:
  QFont saved_;
};

// Each column gives its text at least the room its format declares, in
// the list's own font, beyond the padding the view draws around it: every demo code shows whole, and so
// do the headers. The last column reaches the list's right edge, with or
// without a vertical scroll bar.
TEST_F(ControlsTest, ColumnsShowTheCodesWholeAndTheLastFillsTheList) {
  for (const double points : {9.0, 13.5}) {
    SCOPED_TRACE(points);
    ApplicationFontSize size(points);
    QueueFree(variables.results);
    SampleWindow results(windows::search_results::kId, variables);
    results.Open();
    QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
    const QHeaderView& header = *list.header();
    const QStyle& style = *list.style();
    const int cellMargins = 2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const int headerMargins = 2 * style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // A unit of the declared widths: a quarter of the list font's average capital.
    const double unit = QFontMetricsF(list.font()).horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZ") / 26 / 4;
    const int format[] = {20, 60, 60, 60};
    const char* headers[] = {"Code", "Name", "Number", "Purch"};
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(c);
      EXPECT_GE(header.sectionSize(c) - cellMargins, format[c] * unit);
      EXPECT_LE(header.fontMetrics().horizontalAdvance(QString::fromLatin1(headers[c])),
                header.sectionSize(c) - headerMargins);
    }
    for (const QString& code : DemoCodes()) {
      EXPECT_LE(list.fontMetrics().horizontalAdvance(code), header.sectionSize(0) - cellMargins)
          << code.toStdString();
    }
    const auto expectFilled = [&] {
      LetTheViewLayOut();
      EXPECT_EQ(header.sectionViewportPosition(3) + header.sectionSize(3), list.viewport()->width());
      EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    };
    expectFilled();
    for (int i = 0; i < 30; ++i) AddRow(variables.results, "BABA", "BABASHIPA");
    Redisplay(0);
    LetTheViewLayOut();
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    expectFilled();
  }
}

// The user widens a column by dragging its header's edge; the columns
// after it move on, and the list scrolls sideways to them.
TEST_F(ControlsTest, TheUserResizesAColumnByDraggingItsHeadersEdge) {
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
  QHeaderView& header = *list.header();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(header.sectionResizeMode(c), QHeaderView::Interactive) << c;
  const auto drag = [&](int section, int by) {
    const int edge = header.sectionViewportPosition(section) + header.sectionSize(section) - 1;
    const int y = header.height() / 2;
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header.viewport(), QPoint(edge + by / 2, y));
    QTest::mouseMove(header.viewport(), QPoint(edge + by, y));
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(edge + by, y));
    LetTheViewLayOut();
  };
  const int code = header.sectionSize(0);
  drag(0, 30);
  EXPECT_EQ(header.sectionSize(0), code + 30);
  const int name = header.sectionSize(1);
  drag(1, list.viewport()->width());
  EXPECT_GT(header.sectionSize(1), name + list.viewport()->width() / 2);
  EXPECT_TRUE(list.horizontalScrollBar()->isVisible());
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
}

// The results window opens at its declared size, which is also the
// smallest, and can be enlarged (and so has a maximise box): the list takes
// the room, the gauge widens, the buttons keep to their corners, and every
// column can then show its whole text.
TEST_F(ControlsTest, AResizedResultsWindowGivesItsListTheRoomAndEachColumnItsWholeText) {
  AddRow(variables.results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "REMOVABLE RESERVOIR CONTROLLER");
  AddRow(variables.results, "WWWW", "WWWWWWWWWWWWWWW", "9999-9999-9999-9999", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QWidget& window = results.widget();
  const DialogUnits& units = static_cast<const BoundWindow&>(window).Units();
  const QSize declared(units.X(279), units.Y(142));
  EXPECT_EQ(window.size(), declared);
  EXPECT_EQ(window.minimumSize(), declared);
  EXPECT_GT(window.maximumWidth(), declared.width());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
  const QRect listBefore = list.geometry();
  const QRect gaugeBefore = results.Control(windows::search_results::kGauge).geometry();
  const QRect exitBefore = results.Control(windows::search_results::kExitButton).geometry();
  const QRect nextBefore = results.Control(windows::search_results::kNextItemButton).geometry();

  const QSize more(600, 150);
  window.resize(declared + more);
  LetTheViewLayOut();
  EXPECT_EQ(list.geometry(), listBefore.adjusted(0, 0, more.width(), more.height()));
  EXPECT_EQ(results.Control(windows::search_results::kGauge).geometry(),
            gaugeBefore.adjusted(0, more.height(), more.width(), more.height()));
  EXPECT_EQ(results.Control(windows::search_results::kExitButton).geometry(),
            exitBefore.translated(more.width(), more.height()));
  EXPECT_EQ(results.Control(windows::search_results::kNextItemButton).geometry(),
            nextBefore.translated(0, more.height()));
  const QHeaderView& header = *list.header();
  const int cellMargins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_LE(list.fontMetrics().horizontalAdvance(Cell(list, row, c)), header.sectionSize(c) - cellMargins)
          << "row " << row << ", column " << c;
    }
  }
  EXPECT_EQ(header.sectionViewportPosition(3) + header.sectionSize(3), list.viewport()->width());
}

// A text wider than its column is elided, and the row's tooltip shows the
// whole row.
TEST_F(ControlsTest, LongTextsAreElidedAndWholeInTheTooltip) {
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
  AddRow(variables.results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "COMMUNICATION SOURCEWINDOW KIT");
  AddRow(variables.results, "WWWW", "WWWWWWWWWWWWWWW", "9999-9999-9999-9999", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  Redisplay(0);
  QApplication::processEvents();
  EXPECT_EQ(list.textElideMode(), Qt::ElideRight);
  const QString name = Cell(list, 1, 1);
  EXPECT_GT(list.fontMetrics().horizontalAdvance(name), list.header()->sectionSize(1)) << "not cut short";
  EXPECT_EQ(list.model()->index(1, 2).data(Qt::ToolTipRole).toString(),
            "WWWW  WWWWWWWWWWWWWWW  9999-9999-9999-9999  WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
}

// The row selected is scrolled into view, also when rows come later.
TEST_F(ControlsTest, TheSelectedRowIsAlwaysInView) {
  for (int i = 0; i < 9; ++i) AddRow(variables.results, "BABA", "BABASHIPA" + std::to_string(i));
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(windows::search_results::kResultsList);
  const auto expectInView = [&](int row) {
    QApplication::processEvents();
    EXPECT_EQ(list.currentIndex().row(), row);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.currentIndex()))) << row;
  };
  SelectControl(1, 9);
  expectInView(8);
  for (int row = 10; row <= 30; ++row) {
    AddRow(variables.results, "KIDO", "KIDOPIRXOH");
    Redisplay(0);
    SelectControl(1, static_cast<std::uint32_t>(row));
    expectInView(row - 1);
  }
}

TEST_F(ControlsTest, DisabledButtonsCannotBePressed) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  DisableControl(8);
  EXPECT_FALSE(creator.Control(windows::creator_window::kBuildButton).isEnabled());
  EnableControl(8);
  EXPECT_TRUE(creator.Control(windows::creator_window::kBuildButton).isEnabled());
}

TEST_F(ControlsTest, SelectControlGivesTheFocus) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  SelectControl(5);
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(windows::creator_window::kLastRecordTextEntry));
  SelectControl(2);
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(windows::creator_window::kRecordsEntry));
}

TEST_F(ControlsTest, ToolbarButtonsShowTheirMessageWhenPointedAtOrFocused) {
  SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  QStatusBar* bar = frame.widget().findChild<QStatusBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.widget()));
  // Tabbed to, as the user moves the focus.
  frame.Control(windows::app_frame::kCreateButton).setFocus(Qt::OtherFocusReason);
  testsupport::PressKey("$APPWIN", Qt::Key_Tab);
  ASSERT_EQ(frame.widget().focusWidget(), &frame.Control(windows::app_frame::kFleetscanButton));
  EXPECT_EQ(bar->currentMessage(), "Do Speed Test");
  QWidget& info = frame.Control(windows::app_frame::kInfoButton);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), info.mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(&info, &enter);
  EXPECT_EQ(bar->currentMessage(), "Info");
}

TEST_F(ControlsTest, TheInfoButtonShowsTheWarningIconAndReadsAsInfo) {
  SampleWindow frame(windows::app_frame::kId, variables);
  QPushButton& info = frame.Control<QPushButton>(windows::app_frame::kInfoButton);
  EXPECT_FALSE(info.icon().isNull());
  EXPECT_EQ(info.accessibleName(), "Info");
  EXPECT_EQ(frame.Control<QPushButton>(windows::app_frame::kCreateButton).text(), "&Create");
}

// Alt with a control's access letter, as the user types it on the window.
void TypeAccessLetter(std::string_view windowId, char letter) {
  testsupport::PressKey(windowId, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
}

TEST_F(ControlsTest, AnEntryLabelsAccessLetterFocusesItsField) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  SelectControl(2);
  TypeAccessLetter("CREATOR$CREWIN", 'c');
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(windows::creator_window::kLastRecordTextEntry));
  TypeAccessLetter("CREATOR$CREWIN", 'n');
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(windows::creator_window::kRecordsEntry));
}

TEST_F(ControlsTest, AButtonsAccessLetterPressesIt) {
  SampleWindow results(windows::search_results::kId, variables);
  results.Open();
  BeginEventLoop();
  SetIdleHook([&] { TypeAccessLetter("VESKO$SKREL", 'x'); });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(AcceptedControl(), 6);
  EndEventLoop(0);
}

TEST_F(ControlsTest, FocusMovesAlongTheRows) {
  SampleWindow parameters(windows::search_parameters::kId, variables);
  parameters.Open();
  QWidget* at = &parameters.Control(windows::search_parameters::kString1Entry);
  for (Equate e : {4, 5, 8, 13, 14}) {
    at = at->nextInFocusChain();
    while (at->focusPolicy() == Qt::NoFocus) at = at->nextInFocusChain();
    EXPECT_EQ(at, &parameters.Control(e)) << e;
  }
}

// Every window as drawn: its declared proportions, each control inside it,
// no text narrower than its control, and labels clear of their fields.
TEST_F(ControlsTest, WindowsKeepTheirProportionsAndCutNoText) {
  for (const windows::Definition& d : windows::ProgramWindows().definitions) {
    SampleWindow window(d.id, variables);
    window.Open();
    const QWidget& w = window.widget();
    const DialogUnits& units = static_cast<const BoundWindow&>(w).Units();
    const double declared = d.box.width * units.XUnit() / (d.box.height * units.YUnit());
    EXPECT_NEAR(static_cast<double>(w.width()) / w.height(), declared, 0.02) << d.id;
    for (const windows::Control& c : d.controls) {
      const QWidget& control = window.Control(c.equate);
      EXPECT_TRUE(w.rect().contains(control.geometry())) << d.id << " " << c.equate;
      if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << d.id << " " << c.equate;
        EXPECT_GE(label->height(), label->fontMetrics().height()) << d.id << " " << c.equate;
      }
      if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
        EXPECT_GT(button->width(), text) << d.id << " " << c.equate;
      }
      if (c.kind == windows::Kind::kEntryLabel) {
        EXPECT_LE(control.geometry().right(), window.Control(c.names).geometry().left()) << d.id << " " << c.equate;
      }
    }
  }
}

struct KeyCase {
  const char* name;
  std::string_view windowId;
  Equate focus;     // the control that has the focus, 0 for none
  Qt::Key key;
  Equate accepted;  // the button the key presses; 0: the window is closed
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DialogKeyTest : public testsupport::SampleWindowTest, public ::testing::WithParamInterface<KeyCase> {};

// Enter presses the window's default button (" Next &Item " in the results),
// or the focused button; Escape the window's cancelling button, or closes
// the info window.
TEST_P(DialogKeyTest, PressesTheButtonOrClosesTheWindow) {
  const KeyCase& c = GetParam();
  SampleWindow window(c.windowId, variables);
  window.Open();
  if (c.focus != 0) SelectControl(c.focus);
  BeginEventLoop();
  SetIdleHook([&] { testsupport::PressKey(c.windowId, c.key); });
  const int over = NextEvent(kLoopNormal);
  SetIdleHook({});
  if (c.accepted == 0) {
    EXPECT_NE(over, 0) << "the window was not closed";
  } else {
    ASSERT_EQ(over, 0);
    EXPECT_EQ(AcceptedControl(), c.accepted);
  }
  EndEventLoop(0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(KeyCase{"ParametersEnterInAField", "VESKO$SPWIN", 4, Qt::Key_Return, 13},
                      KeyCase{"ParametersKeypadEnter", "VESKO$SPWIN", 1, Qt::Key_Enter, 13},
                      KeyCase{"ParametersEnterOnCancel", "VESKO$SPWIN", 14, Qt::Key_Return, 14},
                      KeyCase{"ParametersEscape", "VESKO$SPWIN", 5, Qt::Key_Escape, 14},
                      KeyCase{"ResultsEscape", "VESKO$SKREL", 1, Qt::Key_Escape, 6},
                      KeyCase{"ResultsEnterOnNextItem", "VESKO$SKREL", 5, Qt::Key_Return, 5},
                      KeyCase{"ResultsEnterInTheList", "VESKO$SKREL", 1, Qt::Key_Return, 5},
                      KeyCase{"CreatorEnterInAField", "CREATOR$CREWIN", 2, Qt::Key_Return, 8},
                      KeyCase{"CreatorEnterOnExit", "CREATOR$CREWIN", 9, Qt::Key_Return, 9},
                      KeyCase{"CreatorEscape", "CREATOR$CREWIN", 5, Qt::Key_Escape, 9},
                      KeyCase{"InfoEnter", "INFO$INFWIN", 1, Qt::Key_Return, 3},
                      KeyCase{"InfoEscape", "INFO$INFWIN", 1, Qt::Key_Escape, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using DialogKeysTest = testsupport::SampleWindowTest;

// A disabled default or escape button is not pressed by its key.
TEST_F(DialogKeysTest, ADisabledButtonIsNotPressedByItsKey) {
  SampleWindow creator(windows::creator_window::kId, variables);
  creator.Open();
  SelectControl(2);
  DisableControl(8);
  DisableControl(9);
  BeginEventLoop();
  int waits = 0;
  SetIdleHook([&] {
    if (++waits == 1) {
      testsupport::PressKey("CREATOR$CREWIN", Qt::Key_Return);
      testsupport::PressKey("CREATOR$CREWIN", Qt::Key_Escape);
      EnableControl(9);
      testsupport::PressKey("CREATOR$CREWIN", Qt::Key_Escape);
    } else {
      ADD_FAILURE() << "no key pressed a button";
      creator.widget().close();
    }
  });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  SetIdleHook({});
  EXPECT_EQ(AcceptedControl(), 9);
  EndEventLoop(0);
}

// The frame's resting text (a search's figures) gives way to a button's
// message while the button is pointed at or focused, and comes back.
// While long work holds a window disabled, the lines the program writes
// (the build's status, the figures) stay in normal text; the declared
// texts grey as every disabled control does.
TEST_F(ControlsTest, TheLinesTheProgramWritesStayInNormalTextWhileTheWindowIsHeld) {
  const struct {
    std::string_view window;
    Equate line;
    bool greys;
  } cases[] = {
      {windows::creator_window::kId, windows::creator_window::kStatusLine, false},
      {windows::creator_window::kId, windows::creator_window::kFiguresLine, false},
      {windows::search_results::kId, windows::search_results::kFiguresLine, false},
      {windows::creator_window::kId, windows::creator_window::kRecordsHint, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SampleWindow window(c.window, variables);
    window.Open();
    window.widget().setEnabled(false);  // as during a build
    const auto& label = window.Control<QLabel>(c.line);
    ASSERT_FALSE(label.isEnabled());
    const QColor drawn = label.palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor normal = label.palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(drawn != normal, c.greys) << drawn.name().toStdString() << " " << normal.name().toStdString();
  }
}

TEST_F(ControlsTest, AButtonsMessageCoversTheRestingTextWhileShown) {
  SampleWindow frame(windows::app_frame::kId, variables);
  ShowFrameStatus("Scanned 138 MB in 26 ms (5.4 GB/s)");
  frame.Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.widget()));
  QStatusBar* bar = frame.widget().findChild<QStatusBar*>();
  ASSERT_NE(bar, nullptr);
  QLabel* resting = bar->findChild<QLabel*>();
  ASSERT_NE(resting, nullptr);
  EXPECT_EQ(resting->text(), "Scanned 138 MB in 26 ms (5.4 GB/s)");
  frame.Control(windows::app_frame::kFleetscanButton).setFocus(Qt::TabFocusReason);
  EXPECT_EQ(bar->currentMessage(), "Do Speed Test");
  EXPECT_FALSE(resting->isVisible());
  frame.widget().setFocus();
  EXPECT_EQ(bar->currentMessage(), "");
  EXPECT_TRUE(resting->isVisible());
}

// With nothing else to say, the frame's status bar names the folder the
// program works in, whatever its letters; a search's figures take its
// place until they are cleared.
TEST_F(ControlsTest, TheFrameSaysWhichFolderItWorksInWhenItHasNothingElseToSay) {
  SampleWindow frame(windows::app_frame::kId, variables);
  ShowWorkingFolder(std::filesystem::path("/home/ana/d\xc3\xa9mo files"));
  frame.Open();
  QLabel* resting = frame.widget().findChild<QStatusBar*>()->findChild<QLabel*>();
  ASSERT_NE(resting, nullptr);
  EXPECT_EQ(resting->text(), QString::fromUtf8("Working in /home/ana/d\xc3\xa9mo files"));
  ShowFrameStatus("Scanned 138 MB in 26 ms (5.4 GB/s)");
  EXPECT_EQ(resting->text(), "Scanned 138 MB in 26 ms (5.4 GB/s)");
  ShowFrameStatus("");
  EXPECT_EQ(resting->text(), QString::fromUtf8("Working in /home/ana/d\xc3\xa9mo files"));

  // A folder too long for the bar keeps both ends in view, and the frame
  // its size.
  const int width = frame.widget().width();
  const QString deep = "/home/ana/" + QString("a-rather-long-folder-name/").repeated(8) + "last";
  ShowWorkingFolder(deep.toStdString());
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.widget().width(), width);
  const QString shown = qobject_cast<ElidedLabel*>(resting)->ShownText();
  EXPECT_TRUE(shown.startsWith("Working in /home/ana/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/last")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(resting->text(), "Working in " + deep);
}

// A script that asks for a control the window lacks fails the test with
// the window and the equate, and ends the loop instead of crashing.
TEST_F(ControlsTest, AMissingControlFailsTheScriptCleanly) {
  SampleWindow info(windows::info_window::kId, variables);
  info.Open();
  BeginEventLoop();
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::ScriptedUser user;
        user.Click(windows::info_window::kId, 42);
        EXPECT_NE(NextEvent(kLoopNormal), 0);
      },
      "INFO$INFWIN has no control 42");
  EndEventLoop(0);
}

}  // namespace
}  // namespace fleetscan::rt::testing
