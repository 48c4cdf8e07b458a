// The progress gauge: a flat bar showing a percentage from 0 to 100. It
// keeps the exact value it is given and shows the latest one, but repaints
// at most about 60 times a second however often it is set, so that setting
// it costs next to nothing. A progress bar of 0 to 100 to assistive
// technology, drawn in hundredths of a percent.
#ifndef FLEETSCAN_RUNTIME_GUI_GAUGE_H_
#define FLEETSCAN_RUNTIME_GUI_GAUGE_H_

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace fleetscan::rt {

class Gauge : public QProgressBar {
  Q_OBJECT
 public:
  explicit Gauge(QWidget* parent = nullptr);

  // Values outside 0 to 100 are held at the nearer end.
  void SetPercent(double percent);
  double Percent() const { return percent_; }
  // The percentage the bar shows now.
  double ShownPercent() const;

 protected:
  // Drawn as enabled even while the window is held disabled during long
  // work, which is when the gauge matters.
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show();

  double percent_ = 0.0;
  int shownSteps_ = 0;  // what the bar draws, in hundredths of a percent
  QTimer showTimer_;  // running while a value waits to be shown
  QElapsedTimer sinceShown_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_GAUGE_H_
