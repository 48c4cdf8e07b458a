// A control over a procedure's variable: it shows the variable's value when
// told to, and writes every change of its text back into the variable at
// once, so that the variable holds what the user typed by the time any
// button is accepted. (Showing writes back what the variable already holds.)
#ifndef FLEETSCAN_RUNTIME_GUI_BINDINGS_H_
#define FLEETSCAN_RUNTIME_GUI_BINDINGS_H_

#include <memory>

#include "runtime/gui/runtime.h"
#include "windows/definition.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeView;

namespace fleetscan::rt {

class Binding {
 public:
  virtual ~Binding() = default;
  // Shows the variable's current value.
  virtual void Show() = 0;
};

// An entry field over a text or a whole number. Texts take up to their
// variable's capacity; a number entry up to its picture's digits.
std::unique_ptr<Binding> BindEntry(QLineEdit& entry, const windows::Control& control,
                                   const Bound& variable);

// A read-only wrapped field over a fixed-length text.
std::unique_ptr<Binding> BindMultiLineText(QPlainTextEdit& field, const Bound& variable);

// A list box over a queue, its columns from the control's format: each
// starts with the room the format gives its text in the list's font, the
// user can resize it, and the last fills the list; longer texts are elided.
std::unique_ptr<Binding> BindList(QTreeView& list, const windows::Control& control,
                                  const Bound& variable);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_BINDINGS_H_
