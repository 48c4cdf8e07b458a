// Dialog units, the measure of the declared places and sizes, converted to
// logical pixels from the window's font as Windows did: a horizontal unit is
// a quarter of the average width of the letters A-Z and a-z, a vertical unit
// an eighth of the font's height. Logical pixels, so that high-DPI scaling
// still applies.
#ifndef FLEETSCAN_RUNTIME_GUI_DIALOG_UNITS_H_
#define FLEETSCAN_RUNTIME_GUI_DIALOG_UNITS_H_

#include <QFont>
#include <QRect>

#include "windows/definition.h"

namespace fleetscan::rt {

// The window font: a sans serif metric-compatible with the one the windows
// were drawn for, 8 points at Qt's default font size and growing with the
// user's font size.
QFont WindowFont();

// A declared font ("Times New Roman" resolves through fontconfig's metric
// aliases), or the window font for nullptr; sized like the window font.
QFont ControlFont(const windows::Font* font);

class DialogUnits {
 public:
  // `stretch` (1 or more) widens every unit alike, so that a window whose
  // texts need more room than declared keeps its proportions.
  explicit DialogUnits(const QFont& windowFont, double stretch = 1.0);

  int X(int dlu) const;
  int Y(int dlu) const;
  // Edges are converted, not sizes, so that neighbours never leave gaps.
  QRect Rect(const windows::Box& box) const;
  // Horizontal and vertical pixels per dialog unit.
  double XUnit() const { return xUnit_; }
  double YUnit() const { return yUnit_; }

 private:
  double xUnit_;
  double yUnit_;
};

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_DIALOG_UNITS_H_
