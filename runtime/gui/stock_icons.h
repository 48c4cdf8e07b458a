// The Windows stock icons that message boxes and buttons name, as Qt's
// standard icons. An icon text is 0xFF, 0x01, then the stock icon number,
// low byte first.
#ifndef FLEETSCAN_RUNTIME_GUI_STOCK_ICONS_H_
#define FLEETSCAN_RUNTIME_GUI_STOCK_ICONS_H_

#include <QIcon>
#include <QMessageBox>
#include <cstdint>
#include <optional>
#include <string_view>

#include "windows/stock_icons.h"

namespace fleetscan::rt {

// The stock icon number of an icon text, or nullopt when it names none.
std::optional<std::uint16_t> StockIconOf(std::string_view iconText);

// The message box icon for a stock icon: NoIcon for the application icon,
// which has no message box kind of its own, and for unknown numbers.
QMessageBox::Icon MessageBoxIconFor(std::uint16_t stock);

// The icon itself; null for unknown numbers. The application icon is the
// program's own window icon.
QIcon StockIcon(std::uint16_t stock);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_STOCK_ICONS_H_
