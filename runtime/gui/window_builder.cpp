#include "runtime/gui/window_builder.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "runtime/gui/accessible_controls.h"
#include "runtime/gui/entry_field.h"
#include "runtime/gui/file_strip.h"
#include "runtime/gui/gauge.h"
#include "runtime/gui/latin1.h"
#include "runtime/gui/programming_error.h"
#include "runtime/gui/push_button.h"
#include "runtime/gui/quit_keys.h"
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
      // A line the program writes as it works (a build's status, a scan's
      // figures) is read while long work holds the window disabled: drawn
      // in normal text then, as the gauge is.
      if (control.kind == Kind::kStaticText && control.text.empty()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         palette.color(QPalette::Active, QPalette::WindowText));
        label->setPalette(palette);
      }
      return label;
    }
    case Kind::kEntry: {
      auto* entry = new EntryField(&parent);
      // A field that only shows its number reads as text, not as a box; it
      // is read-only from the start, before assistive technology asks.
      if (control.readOnly) {
        entry->setReadOnly(true);
        entry->setFrame(false);
        QPalette palette = entry->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        entry->setPalette(palette);
      }
      return entry;
    }
    case Kind::kButton: {
      auto* button = new PushButton(Text(control), &parent);
      // Enter on a focused button presses it.
      button->setAutoDefault(true);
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
      if (control.className == "FileStrip") return new FileStrip(&parent);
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

// Builds one window, step by step, as BuildWindow lists the steps.
class WindowBuilder {
 public:
  explicit WindowBuilder(const Definition& definition) : definition_(definition) {}

  // The widgets are made on a stand-in parent with the window's font, so
  // they can be measured before the window's units are known.
  void MakePieces() {
    workbench_.setFont(font_);
    if (!definition_.toolbarButtons.empty()) {
      toolbar_ = new QFrame(&workbench_);
      toolbar_->setObjectName(kToolbarObjectName);  // read as a toolbar by it
      toolbar_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
      toolbar_->setAccessibleName(QObject::tr("Toolbar"));
    }
    for (const Control& button : definition_.toolbarButtons) {
      QWidget* widget = MakeWidget(button, *toolbar_);
      pieces_.push_back({&button, widget, true, NeedOf(button, *widget)});
    }
    for (const Control& control : definition_.controls) {
      QWidget* widget = MakeWidget(control, workbench_);
      widget->setFont(ControlFont(control.font));
      pieces_.push_back({&control, widget, false, NeedOf(control, *widget)});
    }
  }

  // The window's dialog unit, widened alike where a text needs more room.
  void Measure() {
    units_ = DialogUnits(font_, Stretch(definition_, pieces_, units_));
    window_ = std::make_unique<BoundWindow>(definition_, units_);
    window_->setFont(font_);
    window_->setWindowTitle(FromLatin1(definition_.title));
    const QSize declared(units_.X(definition_.box.width), units_.Y(definition_.box.height));
    window_->SetDeclaredSize(declared);
    // A window that can be resized starts at its declared size, which is
    // also the smallest: its controls have no room to give up.
    if (definition_.resizable) {
      window_->setMinimumSize(declared);
      window_->resize(declared);
    } else {
      window_->setFixedSize(declared);
    }
  }

  void SetWindowFlags() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (definition_.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    // A maximise box only where the window can take the size.
    if (definition_.resizable) flags |= Qt::WindowMaximizeButtonHint;
    window_->setWindowFlags(flags);
    // While a procedure's window is open, no other window of the program takes input.
    if (definition_.bindKind == windows::BindKind::kWindow) window_->setWindowModality(Qt::ApplicationModal);
  }

  void AddStatusBar() {
    if (!definition_.statusBar) return;
    auto* bar = new QStatusBar(window_.get());
    bar->setSizeGripEnabled(false);
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, window_->height() - height, window_->width(), height);
    window_->SetStatusBar(bar);
  }

  void AddToolbar() {
    if (toolbar_ == nullptr) return;
    toolbar_->setParent(window_.get());
    toolbar_->setGeometry(units_.Rect(definition_.toolbar));
  }

  // Every control at its place; buttons report their presses.
  void PlacePieces() {
    std::map<Equate, QRect> places;
    for (const Piece& piece : pieces_) places[piece.control->equate] = PlaceOf(definition_, piece, units_);
    for (const Piece& piece : pieces_) {
      const Control& c = *piece.control;
      if (!piece.onToolbar) piece.widget->setParent(window_.get());
      QRect place = places[c.equate];
      // An entry label sits on its field's line, its text level with the field's.
      if (c.kind == Kind::kEntryLabel) {
        const QRect field = places[c.names];
        place = QRect(place.left(), field.top(), place.width(), field.height());
        static_cast<QLabel*>(piece.widget)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      }
      piece.widget->setGeometry(place);
      // A window of a fixed size has nothing to follow.
      if (definition_.resizable && !piece.onToolbar) window_->Anchor(piece.widget, place, c.followX, c.followY);
      if (auto* button = qobject_cast<QPushButton*>(piece.widget); button && !button->icon().isNull()) {
        const int margins = button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        const int side = std::min(place.width(), place.height()) - margins;
        button->setIconSize(QSize(side, side));
      }
      if (c.kind == Kind::kRectangle) piece.widget->lower();
      window_->AddControl(c.equate, piece.widget);
      if (c.kind == Kind::kButton) {
        QObject::connect(static_cast<QPushButton*>(piece.widget), &QPushButton::clicked, window_.get(),
                         [w = window_.get(), equate = c.equate] { emit w->Pressed(equate); });
      }
    }
  }

  // Every window takes the desktop's Quit keys: the frame is blocked while a procedure's window is open,
  // so that window must hear them for the frame.
  void AddQuitKeys() {
    for (const QKeySequence& key : QuitKeys()) {
      auto* quit = new QShortcut(key, window_.get());
      QObject::connect(quit, &QShortcut::activated, window_.get(), &BoundWindow::QuitRequested);
    }
  }

  // The default button is drawn as such.
  void MarkDefaultButton() {
    if (auto* button = qobject_cast<QPushButton*>(window_->Control(definition_.defaultButton))) {
      button->setDefault(true);
    }
  }

  // What assistive technology reads: the window as a frame or a dialog,
  // button names without their padding, the declared names and
  // descriptions, a toolbar button's message as what it does (where it
  // says more than the name), and each hint as the description of the
  // field it belongs to.
  void NameForAssistiveTechnology() {
    for (const Piece& piece : pieces_) {
      const Control& c = *piece.control;
      if (!c.accessibleName.empty()) {
        piece.widget->setAccessibleName(FromLatin1(c.accessibleName));
      } else if (c.kind == Kind::kButton && c.icon == 0) {
        piece.widget->setAccessibleName(Text(c).remove(u'&').trimmed());
      }
      if (!c.accessibleDescription.empty()) {
        piece.widget->setAccessibleDescription(FromLatin1(c.accessibleDescription));
      } else if (!c.message.empty() && FromLatin1(c.message) != piece.widget->accessibleName()) {
        piece.widget->setAccessibleDescription(FromLatin1(c.message));
      }
      if (c.describes != 0) {
        QWidget* field = window_->Control(c.describes);
        const QString before = field->accessibleDescription();
        field->setAccessibleDescription(before.isEmpty() ? Text(c) : before + u' ' + Text(c));
      }
    }
  }

  // Each label's access letter focuses the field it names.
  void SetBuddies() {
    for (const Piece& piece : pieces_) {
      if (piece.control->names != 0) {
        static_cast<QLabel*>(piece.widget)->setBuddy(window_->Control(piece.control->names));
      }
    }
  }

  // The data controls over the variables, in definition order.
  void Bind(std::span<const Bound> variables) {
    auto variable = variables.begin();
    for (const Piece& piece : pieces_) {
      const Control& c = *piece.control;
      if (c.variable.type == windows::VariableType::kNone) continue;
      window_->AddBinding(c.equate, BindingOf(piece, *variable));
      ++variable;
    }
  }

  void SetTabOrder() {
    const std::vector<Equate> order = windows::TabOrder(definition_);
    for (std::size_t i = 1; i < order.size(); ++i) {
      QWidget::setTabOrder(window_->Control(order[i - 1]), window_->Control(order[i]));
    }
  }

  std::unique_ptr<BoundWindow> Take() { return std::move(window_); }

 private:
  std::unique_ptr<Binding> BindingOf(const Piece& piece, const Bound& variable) {
    const Control& c = *piece.control;
    switch (c.kind) {
      case Kind::kEntry: return BindEntry(*static_cast<QLineEdit*>(piece.widget), c, variable);
      case Kind::kMultiLineText:
        return BindMultiLineText(*static_cast<QPlainTextEdit*>(piece.widget), variable);
      case Kind::kList: return BindList(*static_cast<QTreeView*>(piece.widget), c, variable);
      default:
        ProgrammingError("control " + std::to_string(c.equate) + " of \"" + std::string(definition_.id) +
                         "\" cannot show a variable");
    }
  }

  const Definition& definition_;
  const QFont font_ = WindowFont();
  QWidget workbench_;
  QFrame* toolbar_ = nullptr;
  std::vector<Piece> pieces_;
  DialogUnits units_{font_};
  std::unique_ptr<BoundWindow> window_;
};

}  // namespace

std::unique_ptr<BoundWindow> BuildWindow(const Definition& definition, std::span<const Bound> variables) {
  // Before any widget is made: assistive technology may ask for one's
  // reading as soon as it is named.
  InstallAccessibleControls();
  WindowBuilder builder(definition);
  builder.MakePieces();
  builder.Measure();
  builder.SetWindowFlags();
  builder.AddStatusBar();
  builder.AddToolbar();
  builder.PlacePieces();
  builder.MarkDefaultButton();
  builder.AddQuitKeys();
  builder.SetBuddies();
  builder.NameForAssistiveTechnology();
  builder.Bind(variables);
  builder.SetTabOrder();
  return builder.Take();
}

}  // namespace fleetscan::rt
