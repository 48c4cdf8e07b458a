/*
 * Scales fonts with the user's font size and turns dialog units into whole pixels. The constructor
 * measures the window font once and keeps two fractional factors. Each conversion multiplies by
 * one of them and rounds last, so rounding errors do not add up across a window.
 */
#include "runtime/gui/dialog_units.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace fleetscan::rt {
namespace {

constexpr double kWindowPoints = 8.0;
constexpr double kQtDefaultPoints = 9.0;

double UserFontScale() {
  const double points = QApplication::font().pointSizeF();
  // A font sized in pixels reports -1 points, and the scale is then 1. A 12-point user font gives
  // 12 / 9, which makes the window font about 10.67 points.
  return points > 0 ? points / kQtDefaultPoints : 1.0;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kWindowPoints * UserFontScale());
  return font;
}

QFont ControlFont(const windows::Font* declared) {
  if (declared == nullptr) return WindowFont();
  QFont font;
  font.setFamilies({QString::fromLatin1(declared->family.data(),
                                        static_cast<qsizetype>(declared->family.size()))});
  font.setPointSizeF(declared->points * UserFontScale());
  font.setWeight(static_cast<QFont::Weight>(declared->weight));
  return font;
}

DialogUnits::DialogUnits(const QFont& windowFont, double stretch) {
  const QFontMetricsF metrics(windowFont);
  const double averageLetter =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  xUnit_ = averageLetter * stretch / 4.0;
  yUnit_ = metrics.height() * stretch / 8.0;
}

int DialogUnits::X(int dlu) const { return static_cast<int>(std::lround(dlu * xUnit_)); }
int DialogUnits::Y(int dlu) const { return static_cast<int>(std::lround(dlu * yUnit_)); }

QRect DialogUnits::Rect(const windows::Box& box) const {
  const int left = X(box.x);
  const int top = Y(box.y);
  // At 1.5 pixels per unit, x 1 and width 1 give edges 2 and 3, so 1 pixel wide; the width
  // converted alone would round to 2 and overlap the neighbour.
  return QRect(left, top, X(box.x + box.width) - left, Y(box.y + box.height) - top);
}

}  // namespace fleetscan::rt
