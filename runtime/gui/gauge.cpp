#include "runtime/gui/gauge.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace fleetscan::rt {
namespace {

constexpr int kSteps = 10000;         // drawn in hundredths of a percent
constexpr qint64 kFrameMs = 16;       // about 60 frames a second

}  // namespace

Gauge::Gauge(QWidget* parent) : QProgressBar(parent) {
  // The bar's range is the percentage's, 0 to 100, which is what assistive
  // technology reads; it is drawn finer (paintEvent).
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
  setAccessibleName(tr("Progress"));
  showTimer_.setSingleShot(true);
  connect(&showTimer_, &QTimer::timeout, this, &Gauge::Show);
  sinceShown_.start();
}

void Gauge::SetPercent(double percent) {
  percent_ = std::clamp(percent, 0.0, 100.0);
  if (showTimer_.isActive()) return;
  showTimer_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - sinceShown_.elapsed())));
}

double Gauge::ShownPercent() const { return shownSteps_ * 100.0 / kSteps; }

void Gauge::Show() {
  const int steps = static_cast<int>(std::lround(percent_ * kSteps / 100.0));
  setValue(static_cast<int>(std::lround(percent_)));
  if (steps != shownSteps_) {
    shownSteps_ = steps;
    update();
  }
  sinceShown_.restart();
}

void Gauge::paintEvent(QPaintEvent*) {
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  option.minimum = 0;
  option.maximum = kSteps;
  option.progress = shownSteps_;
  option.state |= QStyle::State_Enabled;
  option.palette.setCurrentColorGroup(QPalette::Active);
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_ProgressBar, option);
}

}  // namespace fleetscan::rt
