// A one-line label that shows its whole text where it has room and else
// cuts it in the middle ("Working in /home/ana/…/demo"), keeping both ends
// of a folder's name. Its text stays whole for assistive technology, and
// shows whole as its tooltip while cut. It asks for no width of its own, so
// that a long text never widens its window.
#ifndef FLEETSCAN_RUNTIME_GUI_ELIDED_LABEL_H_
#define FLEETSCAN_RUNTIME_GUI_ELIDED_LABEL_H_

#include <QLabel>

namespace fleetscan::rt {

class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // The text as drawn at the label's present width.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_ELIDED_LABEL_H_
