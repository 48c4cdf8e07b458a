// A window built from its definition and bound to a procedure's variables.
// Its buttons report presses, the window manager's close button a close
// request; what becomes of them is up to the event loops.
#ifndef FLEETSCAN_RUNTIME_GUI_BOUND_WINDOW_H_
#define FLEETSCAN_RUNTIME_GUI_BOUND_WINDOW_H_

#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "runtime/gui/bindings.h"
#include "runtime/gui/dialog_units.h"
#include "runtime/gui/runtime.h"
#include "windows/definition.h"

class QLabel;
class QStatusBar;

namespace fleetscan::rt {

class BoundWindow : public QWidget {
  Q_OBJECT
 public:
  BoundWindow(const windows::Definition& definition, const DialogUnits& units);

  const windows::Definition& Definition() const { return definition_; }
  const DialogUnits& Units() const { return units_; }

  // The control of that equate, or nullptr.
  QWidget* Control(Equate control) const;
  // Shows the bound variables: of one control, or of all for 0.
  void Redisplay(Equate control);

  // Used while the window is built.
  void AddControl(Equate equate, QWidget* widget);
  // The window's declared size, and where a control sits at that size and
  // how it follows when the user resizes the window.
  void SetDeclaredSize(const QSize& size) { declaredSize_ = size; }
  void Anchor(QWidget* widget, const QRect& place, windows::Follow x, windows::Follow y);
  void AddBinding(Equate equate, std::unique_ptr<Binding> binding);
  void SetStatusBar(QStatusBar* bar);
  // What the status bar shows when no button's message is up.
  void SetRestingStatus(const QString& text);

 signals:
  void Pressed(Equate control);
  void CloseRequested();
  // The desktop's Quit keys were pressed here: the program's frame is to
  // close, as by its close button, from whichever window has the keys.
  void QuitRequested();

 protected:
  // The close button asks; the procedure's loop decides and closes.
  void closeEvent(QCloseEvent* event) override;
  // Enter and Escape, as a dialog takes them, when the focused control
  // leaves them.
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  // The controls follow the window's size, as their definitions say.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A button's message in the status bar, or none: then the resting text.
  void ShowButtonMessage(const QString& message);

  const windows::Definition& definition_;
  DialogUnits units_;
  std::map<Equate, QWidget*> controls_;
  // Members go before QWidget deletes the controls they refer to.
  std::map<Equate, std::unique_ptr<Binding>> bindings_;
  struct Anchored {
    QWidget* widget;
    QRect place;  // at the declared size
    windows::Follow x, y;
  };
  std::vector<Anchored> anchored_;
  QSize declaredSize_;
  QStatusBar* statusBar_ = nullptr;
  QLabel* restingStatus_ = nullptr;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_BOUND_WINDOW_H_
