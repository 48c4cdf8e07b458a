// A push button whose access letter presses it at once, every time: Qt's
// own button animates such a press for a tenth of a second and takes no
// further press of the letter meanwhile, so quick presses of " Next &Item "
// by its letter would be lost.
#ifndef FLEETSCAN_RUNTIME_GUI_PUSH_BUTTON_H_
#define FLEETSCAN_RUNTIME_GUI_PUSH_BUTTON_H_

#include <QPushButton>

namespace fleetscan::rt {

class PushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  bool event(QEvent* event) override;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_PUSH_BUTTON_H_
