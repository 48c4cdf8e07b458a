#include "runtime/gui/bindings.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/gui/entry_validators.h"
#include "runtime/gui/latin1.h"
#include "runtime/core/texts.h"
#include "runtime/gui/programming_error.h"
#include "runtime/gui/queue_model.h"

namespace fleetscan::rt {
namespace {

// What a text variable holds, as shown: a NUL-terminated text up to its
// NUL, a fixed-length text without its padding.
std::string_view TextOf(const Bound& variable) {
  const char* bytes = static_cast<const char*>(variable.address);
  if (variable.type == VariableType::kZText) {
    return {bytes, strnlen(bytes, variable.size)};
  }
  return TrimTrailingBlanks({bytes, variable.size});
}

// The most characters the variable holds.
int CapacityOf(const Bound& variable) {
  const std::size_t room = variable.type == VariableType::kZText ? variable.size - 1 : variable.size;
  return static_cast<int>(room);
}

void StoreText(const Bound& variable, const QString& text) {
  const QByteArray bytes = text.toLatin1();  // the validator lets in Latin-1 only
  char* target = static_cast<char*>(variable.address);
  const auto length = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()),
                                            static_cast<std::size_t>(CapacityOf(variable)));
  std::memcpy(target, bytes.constData(), length);
  if (variable.type == VariableType::kZText) {
    target[length] = '\0';
  } else {
    std::memset(target + length, ' ', variable.size - length);
  }
}

class TextEntry final : public Binding {
 public:
  TextEntry(QLineEdit& entry, const Bound& variable) : entry_(entry), variable_(variable) {
    entry.setMaxLength(CapacityOf(variable));
    entry.setValidator(new Latin1Validator(&entry));
    QObject::connect(&entry, &QLineEdit::textChanged, &entry,
                     [this](const QString& text) { StoreText(variable_, text); });
  }
  void Show() override { entry_.setText(FromLatin1(TextOf(variable_))); }

 private:
  QLineEdit& entry_;
  Bound variable_;
};

class NumberEntry final : public Binding {
 public:
  NumberEntry(QLineEdit& entry, const windows::Control& control, const Bound& variable)
      : entry_(entry), number_(*static_cast<std::int32_t*>(variable.address)) {
    if (control.readOnly) {
      entry.setReadOnly(true);
      return;
    }
    const int digits = windows::PictureWidth(control.picture);
    entry.setMaxLength(digits + 1);
    entry.setValidator(new NumberValidator(digits, &entry));
    QObject::connect(&entry, &QLineEdit::textChanged, &entry,
                     [this](const QString& text) { number_ = text.toInt(); });
  }
  void Show() override { entry_.setText(QString::number(number_)); }

 private:
  QLineEdit& entry_;
  std::int32_t& number_;
};

class MultiLineText final : public Binding {
 public:
  MultiLineText(QPlainTextEdit& field, const Bound& variable) : field_(field), variable_(variable) {}
  void Show() override { field_.setPlainText(FromLatin1(TextOf(variable_))); }

 private:
  QPlainTextEdit& field_;
  Bound variable_;
};

// The pixels a list draws around a cell's text, and a header around its
// title, whichever is more.
int ListCellPadding(const QTreeView& list) {
  const QStyle& style = *list.style();
  // A cell's text is inset by the focus frame's margin and one pixel on
  // each side; a header's by the header margin.
  const int cell = 2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  const int header = 2 * style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, list.header());
  return std::max(cell, header);
}

// A column's declared width is the room for its text, in dialog units of
// the list's own font counted on its capital letters (a quarter of an
// average capital), as the lists show codes and names in capitals; the
// padding the view draws around a cell's text comes on top, so that the
// declared room is all the text's. The user can widen or narrow any column
// by dragging its header's edge, and the last one fills the list to its
// right edge. A text wider than its column is elided, and the row's tooltip
// shows it whole. The selected row stays in view.
class List final : public Binding {
 public:
  List(QTreeView& list, std::vector<windows::ListColumn> columns, const QueueView& queue) : list_(list) {
    const QFontMetricsF metrics(list.font());
    const double unit = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26.0 / 4.0;
    const int padding = ListCellPadding(list);
    std::vector<int> widths;
    for (const windows::ListColumn& column : columns) {
      widths.push_back(static_cast<int>(std::ceil(column.width * unit)) + padding);
    }
    model_ = new QueueModel(queue, std::move(columns), &list);
    list.setModel(model_);
    list.setTextElideMode(Qt::ElideRight);
    // Columns widened past the list's edge can be scrolled to.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView& header = *list.header();
    header.setMinimumSectionSize(padding);
    header.setSectionResizeMode(QHeaderView::Interactive);
    for (std::size_t c = 0; c < widths.size(); ++c) header.resizeSection(static_cast<int>(c), widths[c]);
    header.setStretchLastSection(true);
  }

  void Show() override {
    model_->Refresh();
    if (list_.currentIndex().isValid()) list_.scrollTo(list_.currentIndex());
  }

 private:
  QTreeView& list_;
  QueueModel* model_;
};

}  // namespace

std::unique_ptr<Binding> BindEntry(QLineEdit& entry, const windows::Control& control,
                                   const Bound& variable) {
  if (variable.type == VariableType::kLong) return std::make_unique<NumberEntry>(entry, control, variable);
  return std::make_unique<TextEntry>(entry, variable);
}

std::unique_ptr<Binding> BindMultiLineText(QPlainTextEdit& field, const Bound& variable) {
  return std::make_unique<MultiLineText>(field, variable);
}

std::unique_ptr<Binding> BindList(QTreeView& list, const windows::Control& control,
                                  const Bound& variable) {
  auto columns = windows::ParseListFormat(control.format);
  if (!columns) ProgrammingError("list format \"" + std::string(control.format) + "\" is malformed");
  return std::make_unique<List>(list, std::move(*columns),
                                *static_cast<const QueueView*>(variable.address));
}

}  // namespace fleetscan::rt
