#include "runtime/gui/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLineEdit>

#include "runtime/gui/bound_window.h"
#include "runtime/gui/entry_field.h"
#include "runtime/gui/file_strip.h"

namespace fleetscan::rt {
namespace {

// A field that shows a number and takes no typing: its text is read as
// text, its state is read-only, and it offers no editing of its text
// (Qt's line edit offers it whatever the field's state).
class ReadOnlyEntry final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReadOnlyEntry(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    // Only the value is the field's text; the name, description and the rest come from the base
    // class.
    if (kind == QAccessible::Value) return Field().text();
    return QAccessibleWidget::text(kind);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast moves the pointer to the text base, which cannot be done once it is a void*.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The text interface: the whole text, nothing selected, no caret.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    // `endOffset` is exclusive: 1 to 3 of "4711" gives "71".
    return Field().text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Field().text().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  // The cast holds because the constructor takes only a QLineEdit.
  const QLineEdit& Field() const { return *static_cast<const QLineEdit*>(widget()); }
};

// The strip of a file's matches: a chart, whose value says in words what it
// shows.
class FileStripReading final : public QAccessibleWidget {
 public:
  explicit FileStripReading(FileStrip* strip) : QAccessibleWidget(strip, QAccessible::Chart) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<const FileStrip*>(widget())->Summary();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* AccessibleControl(const QString&, QObject* object) {
  if (auto* window = qobject_cast<BoundWindow*>(object)) {
    const bool frame = window->Definition().bindKind == windows::BindKind::kFrame;
    return new QAccessibleWidget(window, frame ? QAccessible::Window : QAccessible::Dialog);
  }
  if (auto* strip = qobject_cast<QFrame*>(object); strip != nullptr && strip->objectName() == kToolbarObjectName) {
    return new QAccessibleWidget(strip, QAccessible::ToolBar);
  }
  if (auto* strip = qobject_cast<FileStrip*>(object)) return new FileStripReading(strip);
  if (auto* entry = qobject_cast<EntryField*>(object); entry != nullptr && entry->isReadOnly()) {
    return new ReadOnlyEntry(entry);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  static const bool installed = [] {
    QAccessible::installFactory(AccessibleControl);
    return true;
  }();
  (void)installed;
}

}  // namespace fleetscan::rt
