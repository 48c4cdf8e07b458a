/*
 * Reads a stock icon number out of a four-byte icon text, and maps such a number to a message box
 * kind or to an icon, mostly from the application's style.
 */
#include "runtime/gui/stock_icons.h"

#include <QApplication>
#include <QStyle>

namespace fleetscan::rt {

using namespace windows;  // the stock icon numbers

std::optional<std::uint16_t> StockIconOf(std::string_view iconText) {
  // The size is tested first, so an empty text such as kIconNone is never indexed.
  if (iconText.size() != 4 || iconText[0] != '\xFF' || iconText[1] != '\x01') return std::nullopt;
  // Where char is signed, a byte of 0x80 or more would sign-extend and set the high bits of the
  // result, hence the casts; bytes 0x34, 0x12 give 0x1234.
  const auto low = static_cast<unsigned char>(iconText[2]);
  const auto high = static_cast<unsigned char>(iconText[3]);
  return static_cast<std::uint16_t>(low | high << 8);
}

QMessageBox::Icon MessageBoxIconFor(std::uint16_t stock) {
  switch (stock) {
    case kStockHand: return QMessageBox::Critical;
    case kStockQuestion: return QMessageBox::Question;
    case kStockExclamation: return QMessageBox::Warning;
    case kStockAsterisk: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QIcon StockIcon(std::uint16_t stock) {
  QStyle* style = QApplication::style();
  switch (stock) {
    case kStockApplication: return QApplication::windowIcon();
    case kStockHand: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case kStockQuestion: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case kStockExclamation: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case kStockAsterisk: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return {};
  }
}

}  // namespace fleetscan::rt
