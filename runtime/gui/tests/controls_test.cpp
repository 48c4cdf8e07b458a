#include <QAbstractItemModel>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include "runtime/gui/bound_window.h"
#include "tests/support/sample_windows.h"
#include "windows/arrangement.h"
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

using ControlsTest = WindowTest;

QString Cell(const QTreeView& list, int row, int column) {
  return list.model()->index(row, column).data().toString();
}

TEST_F(ControlsTest, TheListShowsTheQueueWhenRedisplayedAndKeepsItsSelection) {
  AddRow(variables.results, "BABA", "BABASHIPA");
  AddRow(variables.results, "WEGU", "WEGULOUWEWANGO");
  SampleWindow results("VESKO$SKREL", variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(1);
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

// The columns keep their declared widths however long what they show, with
// no horizontal scroll bar; a text cut short is whole in the row's tooltip.
TEST_F(ControlsTest, ColumnsKeepTheirDeclaredWidthsAndLongTextsAreElided) {
  SampleWindow results("VESKO$SKREL", variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(1);
  const DialogUnits& units = static_cast<BoundWindow&>(results.widget()).Units();
  const int format[] = {20, 60, 60, 60};
  const auto expectDeclaredWidths = [&] {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list.header()->sectionSize(c), units.X(format[c])) << c;
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    EXPECT_LE(list.header()->length(), list.viewport()->width());
  };
  expectDeclaredWidths();
  AddRow(variables.results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "COMMUNICATION SOURCEWINDOW KIT");
  AddRow(variables.results, "WWWW", "WWWWWWWWWWWWWWW", "9999-9999-9999-9999", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  Redisplay(0);
  QApplication::processEvents();
  expectDeclaredWidths();
  EXPECT_EQ(list.textElideMode(), Qt::ElideRight);
  const QString purch = Cell(list, 1, 3);
  EXPECT_GT(list.fontMetrics().horizontalAdvance(purch), list.header()->sectionSize(3)) << "not cut short";
  EXPECT_EQ(list.model()->index(1, 2).data(Qt::ToolTipRole).toString(),
            "WWWW  WWWWWWWWWWWWWWW  9999-9999-9999-9999  WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
}

// The row selected is scrolled into view, also when rows come later.
TEST_F(ControlsTest, TheSelectedRowIsAlwaysInView) {
  for (int i = 0; i < 9; ++i) AddRow(variables.results, "BABA", "BABASHIPA" + std::to_string(i));
  SampleWindow results("VESKO$SKREL", variables);
  results.Open();
  QTreeView& list = results.Control<QTreeView>(1);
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
  SampleWindow creator("CREATOR$CREWIN", variables);
  creator.Open();
  DisableControl(8);
  EXPECT_FALSE(creator.Control(8).isEnabled());
  EnableControl(8);
  EXPECT_TRUE(creator.Control(8).isEnabled());
}

TEST_F(ControlsTest, SelectControlGivesTheFocus) {
  SampleWindow creator("CREATOR$CREWIN", variables);
  creator.Open();
  SelectControl(5);
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(5));
  SelectControl(2);
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(2));
}

TEST_F(ControlsTest, ToolbarButtonsShowTheirMessageWhenPointedAtOrFocused) {
  SampleWindow frame("$APPWIN", variables);
  frame.Open();
  QStatusBar* bar = frame.widget().findChild<QStatusBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.widget()));
  QWidget& fleetscan = frame.Control(-2);
  fleetscan.setFocus();
  EXPECT_EQ(bar->currentMessage(), "Do Speed Test");
  QWidget& info = frame.Control(-3);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), info.mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(&info, &enter);
  EXPECT_EQ(bar->currentMessage(), "Info");
}

TEST_F(ControlsTest, TheInfoButtonShowsTheWarningIconAndReadsAsInfo) {
  SampleWindow frame("$APPWIN", variables);
  QPushButton& info = frame.Control<QPushButton>(-3);
  EXPECT_FALSE(info.icon().isNull());
  EXPECT_EQ(info.accessibleName(), "Info");
  EXPECT_EQ(frame.Control<QPushButton>(-1).text(), "&Create");
}

// Alt with a control's access letter, as the user types it on the window.
void TypeAccessLetter(std::string_view windowId, char letter) {
  testsupport::PressKey(windowId, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
}

TEST_F(ControlsTest, AnEntryLabelsAccessLetterFocusesItsField) {
  SampleWindow creator("CREATOR$CREWIN", variables);
  creator.Open();
  SelectControl(2);
  TypeAccessLetter("CREATOR$CREWIN", 'c');
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(5));
  TypeAccessLetter("CREATOR$CREWIN", 'n');
  EXPECT_EQ(creator.widget().focusWidget(), &creator.Control(2));
}

TEST_F(ControlsTest, AButtonsAccessLetterPressesIt) {
  SampleWindow results("VESKO$SKREL", variables);
  results.Open();
  BeginEventLoop();
  SetIdleHook([&] { TypeAccessLetter("VESKO$SKREL", 'x'); });
  ASSERT_EQ(NextEvent(kLoopNormal), 0);
  EXPECT_EQ(AcceptedControl(), 6);
  EndEventLoop(0);
}

TEST_F(ControlsTest, FocusMovesAlongTheRows) {
  SampleWindow parameters("VESKO$SPWIN", variables);
  parameters.Open();
  QWidget* at = &parameters.Control(1);
  for (Equate e : {4, 5, 8, 13, 14}) {
    at = at->nextInFocusChain();
    while (at->focusPolicy() == Qt::NoFocus) at = at->nextInFocusChain();
    EXPECT_EQ(at, &parameters.Control(e)) << e;
  }
}

// Every window as drawn: its declared proportions, each control inside it,
// no text narrower than its control, and labels clear of their fields.
TEST_F(ControlsTest, WindowsKeepTheirProportionsAndCutNoText) {
  for (const windows::Definition& d : windows::AllDefinitions()) {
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

}  // namespace

}  // namespace fleetscan::rt::testing
