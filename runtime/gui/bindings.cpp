#include "runtime/gui/bindings.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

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

// Calls `resized` each time the watched widget changes its size.
class ResizeWatch final : public QObject {
 public:
  ResizeWatch(QWidget& watched, std::function<void()> resized)
      : QObject(&watched), resized_(std::move(resized)) {
    watched.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized_();
    return false;
  }

 private:
  std::function<void()> resized_;
};

// A column's declared width is the room for its text, in dialog units of
// the list's own font counted on its capital letters (a quarter of an
// average capital), as the lists show codes and names in capitals; the
// padding the view draws around a cell's text comes on top, so that the
// declared room is all the text's. A list wider than its columns' declared
// widths (in a window the user has enlarged) gives the room to the columns
// whose texts are cut, up to what their longest text needs, and the rest to
// the last column, which fills the list to its right edge. The user can
// widen or narrow any column by dragging its header's edge, which then
// stays as dragged. A text wider than its column is elided, and the row's
// tooltip shows it whole. The selected row stays in view.
class List final : public Binding {
 public:
  List(QTreeView& list, std::vector<windows::ListColumn> columns, const QueueView& queue) : list_(list) {
    const QFontMetricsF metrics(list.font());
    const double unit = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26.0 / 4.0;
    padding_ = ListCellPadding(list);
    for (const windows::ListColumn& column : columns) {
      declared_.push_back(static_cast<int>(std::ceil(column.width * unit)) + padding_);
    }
    model_ = new QueueModel(queue, std::move(columns), &list);
    list.setModel(model_);
    list.setTextElideMode(Qt::ElideRight);
    // Columns widened past the list's edge can be scrolled to.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView& header = *list.header();
    header.setMinimumSectionSize(padding_);
    header.setSectionResizeMode(QHeaderView::Interactive);
    for (std::size_t c = 0; c < declared_.size(); ++c) header.resizeSection(static_cast<int>(c), declared_[c]);
    header.setStretchLastSection(true);
    QObject::connect(&header, &QHeaderView::sectionResized, &header, [this](int column, int, int) {
      // Only a drag with the mouse is the user's; the list's own changes
      // (the fit, the last column's stretch) come without a button held.
      if (!fitting_ && column + 1 < static_cast<int>(declared_.size()) &&
          (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        draggedByUser_ = true;
      }
    });
    new ResizeWatch(*list.viewport(), [this] { Fit(); });
  }

  void Show() override {
    model_->Refresh();
    Fit();
    if (list_.currentIndex().isValid()) list_.scrollTo(list_.currentIndex());
  }

 private:
  // The width column `c` needs to show its header and every row's text
  // whole.
  int Need(int c) const {
    const QFontMetrics metrics(list_.font());
    int need = list_.header()->sectionSizeHint(c);
    for (int row = 0; row < model_->rowCount(); ++row) {
      need = std::max(need, metrics.horizontalAdvance(model_->index(row, c).data().toString()) + padding_);
    }
    return need;
  }

  void Fit() {
    if (draggedByUser_) return;
    const int columns = static_cast<int>(declared_.size());
    int extra = list_.viewport()->width();
    for (const int width : declared_) extra -= width;
    std::vector<int> widths = declared_;
    if (extra > 0) {
      std::vector<int> shortage(declared_.size());
      long total = 0;
      for (int c = 0; c < columns; ++c) total += shortage[c] = std::max(0, Need(c) - declared_[c]);
      for (int c = 0; c < columns && total > 0; ++c) {
        widths[c] += total <= extra ? shortage[c] : static_cast<int>(shortage[c] * static_cast<long>(extra) / total);
      }
    }
    fitting_ = true;
    // The last column stretches to the list's edge on its own.
    for (int c = 0; c + 1 < columns; ++c) list_.header()->resizeSection(c, widths[c]);
    fitting_ = false;
  }

  QTreeView& list_;
  QueueModel* model_;
  std::vector<int> declared_;
  int padding_ = 0;
  bool fitting_ = false;
  bool draggedByUser_ = false;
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
