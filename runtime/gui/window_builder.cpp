#include "runtime/gui/window_builder.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "runtime/gui/entry_field.h"
#include "runtime/gui/gauge.h"
#include "runtime/gui/latin1.h"
#include "runtime/gui/programming_error.h"
#include "runtime/gui/stock_icons.h"
#include "windows/arrangement.h"

namespace fleetscan::rt {
namespace {

using windows::Control;
using windows::Definition;
using windows::Kind;

constexpr int kButtonPadding = 4;       // dialog units either side of a button's text
constexpr int kButtonMinimumWidth = 30;  // dialog units
constexpr int kEntryFrame = 4;           // dialog units an entry adds to its picture

// A control's widget and where it goes: on the window, or on the toolbar.
struct Piece {
  const Control* control;
  QWidget* widget;
  bool onToolbar;
  QSize need;  // what its text needs to show uncut; 0 where nothing does
};

QString Text(const Control& control) { return FromLatin1(control.text); }

QSize ButtonNeed(const QPushButton& button) {
  const QStyle* style = button.style();
  const int margins = style->pixelMetric(QStyle::PM_ButtonMargin) +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  if (!button.icon().isNull()) return button.iconSize() + QSize(margins, margins);
  const QFontMetrics metrics = button.fontMetrics();
  return {metrics.horizontalAdvance(QString(button.text()).remove(u'&')) + margins,
          metrics.height() + margins};
}

QWidget* MakeWidget(const Control& control, QWidget& parent) {
  switch (control.kind) {
    case Kind::kStaticText:
    case Kind::kEntryLabel: {
      auto* label = new QLabel(&parent);
      label->setTextFormat(Qt::PlainText);
      label->setText(Text(control));
      return label;
    }
    case Kind::kEntry: {
      auto* entry = new EntryField(&parent);
      // A field that only shows its number reads as text, not as a box.
      if (control.readOnly) {
        entry->setFrame(false);
        QPalette palette = entry->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        entry->setPalette(palette);
      }
      return entry;
    }
    case Kind::kButton: {
      auto* button = new QPushButton(Text(control), &parent);
      button->setAutoDefault(false);
      if (control.icon != 0) {
        button->setIcon(StockIcon(control.icon));
        button->setText({});
        button->setAccessibleName(Text(control));
        button->setToolTip(Text(control));
      }
      if (!control.message.empty()) button->setStatusTip(FromLatin1(control.message));
      return button;
    }
    case Kind::kList: {
      auto* list = new QTreeView(&parent);
      list->setRootIsDecorated(false);
      list->setItemsExpandable(false);
      list->setUniformRowHeights(true);
      list->setAllColumnsShowFocus(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
      list->header()->setSectionsMovable(false);
      return list;
    }
    case Kind::kMultiLineText: {
      auto* field = new QPlainTextEdit(&parent);
      field->setReadOnly(true);
      field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      field->setTabChangesFocus(true);
      field->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
      return field;
    }
    case Kind::kRectangle: {
      auto* frame = new QFrame(&parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setLineWidth(1);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::WindowText, QColor::fromRgb(control.lineRgb));
      frame->setPalette(palette);
      frame->setAttribute(Qt::WA_TransparentForMouseEvents);
      return frame;
    }
    case Kind::kCustom:
      if (control.className == "Gauge") return new Gauge(&parent);
      ProgrammingError("custom control class \"" + std::string(control.className) + "\" of \"" +
                       std::string(control.library) + "\" is unknown");
  }
  return nullptr;
}

QSize NeedOf(const Control& control, QWidget& widget) {
  switch (control.kind) {
    case Kind::kStaticText:
    case Kind::kEntryLabel: return widget.sizeHint();
    case Kind::kButton: return ButtonNeed(static_cast<QPushButton&>(widget));
    case Kind::kEntry: {
      // A line of text, its margins and the frame, if any.
      const auto& entry = static_cast<QLineEdit&>(widget);
      const int frame = entry.hasFrame() ? 2 * entry.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
      return {0, entry.fontMetrics().height() + 2 + frame};
    }
    default: return {};
  }
}

// The widening the pieces need so that each fits its room.
double Stretch(const Definition& definition, const std::vector<Piece>& pieces,
               const DialogUnits& units) {
  double stretch = 1.0;
  const auto widen = [&stretch](int need, double room) {
    if (need > 0 && room > 0) stretch = std::max(stretch, need / room);
  };
  for (const Piece& piece : pieces) {
    const Control& c = *piece.control;
    if (c.box.HasDefaultSize()) {
      // Toolbar buttons are all declared with their size.
      widen(piece.need.width(), windows::RoomToTheRight(definition, c) * units.XUnit());
      if (c.kind == Kind::kEntry || c.kind == Kind::kButton) {
        widen(piece.need.height(), windows::DefaultHeight(c.kind) * units.YUnit());
      }
    } else {
      widen(piece.need.width(), c.box.width * units.XUnit());
      widen(piece.need.height(), c.box.height * units.YUnit());
    }
  }
  return stretch;
}

QRect PlaceOf(const Definition& definition, const Piece& piece, const DialogUnits& units) {
  const Control& c = *piece.control;
  if (!c.box.HasDefaultSize()) return units.Rect(c.box);
  const QPoint corner(units.X(c.box.x), units.Y(c.box.y));
  const int room = units.X(windows::RoomToTheRight(definition, c));
  switch (c.kind) {
    case Kind::kEntry:
      return {corner, QSize(units.X(windows::PictureWidth(c.picture) * 4 + kEntryFrame),
                            units.Y(windows::DefaultHeight(c.kind)))};
    case Kind::kButton: {
      const int natural = std::max(piece.need.width() + units.X(2 * kButtonPadding) -
                                       static_cast<QPushButton*>(piece.widget)->style()->pixelMetric(
                                           QStyle::PM_ButtonMargin),
                                   units.X(kButtonMinimumWidth));
      return {corner, QSize(std::max(piece.need.width(), std::min(natural, room)),
                            units.Y(windows::DefaultHeight(c.kind)))};
    }
    default: return {corner, piece.need};
  }
}

}  // namespace

std::unique_ptr<BoundWindow> BuildWindow(const Definition& definition,
                                         std::span<const Bound> variables) {
  const QFont font = WindowFont();
  // The pieces are made on a stand-in parent with the window's font, so they
  // can be measured before the window's units are known.
  QWidget workbench;
  workbench.setFont(font);
  QFrame* toolbar = nullptr;
  if (!definition.toolbarButtons.empty()) {
    toolbar = new QFrame(&workbench);
    toolbar->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  }
  std::vector<Piece> pieces;
  for (const Control& button : definition.toolbarButtons) {
    QWidget* widget = MakeWidget(button, *toolbar);
    pieces.push_back({&button, widget, true, NeedOf(button, *widget)});
  }
  for (const Control& control : definition.controls) {
    QWidget* widget = MakeWidget(control, workbench);
    widget->setFont(ControlFont(control.font));
    pieces.push_back({&control, widget, false, NeedOf(control, *widget)});
  }

  const DialogUnits units(font, Stretch(definition, pieces, DialogUnits(font)));
  auto window = std::make_unique<BoundWindow>(definition, units);
  window->setFont(font);
  window->setWindowTitle(FromLatin1(definition.title));
  window->setFixedSize(units.X(definition.box.width), units.Y(definition.box.height));
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (definition.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
  // While a procedure's window is open, no other window of the program takes input.
  if (definition.bindKind == windows::BindKind::kWindow) window->setWindowModality(Qt::ApplicationModal);

  if (definition.statusBar) {
    auto* bar = new QStatusBar(window.get());
    bar->setSizeGripEnabled(false);
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, window->height() - height, window->width(), height);
    window->SetStatusBar(bar);
  }
  if (toolbar != nullptr) {
    toolbar->setParent(window.get());
    toolbar->setGeometry(units.Rect(definition.toolbar));
  }

  std::map<Equate, QRect> places;
  for (const Piece& piece : pieces) places[piece.control->equate] = PlaceOf(definition, piece, units);
  for (const Piece& piece : pieces) {
    const Control& c = *piece.control;
    if (!piece.onToolbar) piece.widget->setParent(window.get());
    QRect place = places[c.equate];
    // An entry label sits on its field's line, its text level with the field's.
    if (c.kind == Kind::kEntryLabel) {
      const QRect field = places[c.names];
      place = QRect(place.left(), field.top(), place.width(), field.height());
      static_cast<QLabel*>(piece.widget)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    piece.widget->setGeometry(place);
    if (auto* button = qobject_cast<QPushButton*>(piece.widget); button && !button->icon().isNull()) {
      const int margins = button->style()->pixelMetric(QStyle::PM_ButtonMargin);
      const int side = std::min(place.width(), place.height()) - margins;
      button->setIconSize(QSize(side, side));
    }
    if (c.kind == Kind::kRectangle) piece.widget->lower();
    window->AddControl(c.equate, piece.widget);
    if (c.kind == Kind::kButton) {
      QObject::connect(static_cast<QPushButton*>(piece.widget), &QPushButton::clicked, window.get(),
                       [w = window.get(), equate = c.equate] { emit w->Pressed(equate); });
    }
  }

  for (const Piece& piece : pieces) {
    if (piece.control->names != 0) {
      static_cast<QLabel*>(piece.widget)->setBuddy(window->Control(piece.control->names));
    }
  }
  auto variable = variables.begin();
  for (const Piece& piece : pieces) {
    const Control& c = *piece.control;
    if (c.variable.type == windows::VariableType::kNone) continue;
    switch (c.kind) {
      case Kind::kEntry:
        window->AddBinding(c.equate, BindEntry(*static_cast<QLineEdit*>(piece.widget), c, *variable));
        break;
      case Kind::kMultiLineText:
        window->AddBinding(c.equate, BindMultiLineText(*static_cast<QPlainTextEdit*>(piece.widget), *variable));
        break;
      case Kind::kList:
        window->AddBinding(c.equate, BindList(*static_cast<QTreeView*>(piece.widget), c, *variable, units));
        break;
      default:
        ProgrammingError("control " + std::to_string(c.equate) + " of \"" + std::string(definition.id) +
                         "\" cannot show a variable");
    }
    ++variable;
  }

  const std::vector<Equate> order = windows::TabOrder(definition);
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(window->Control(order[i - 1]), window->Control(order[i]));
  }
  return window;
}

}  // namespace fleetscan::rt
