// The Windows stock icons that message boxes and buttons name by number.
#ifndef FLEETSCAN_WINDOWS_STOCK_ICONS_H_
#define FLEETSCAN_WINDOWS_STOCK_ICONS_H_

#include <cstdint>

namespace fleetscan::windows {

inline constexpr std::uint16_t kStockApplication = 32512;
inline constexpr std::uint16_t kStockHand = 32513;
inline constexpr std::uint16_t kStockQuestion = 32514;
inline constexpr std::uint16_t kStockExclamation = 32515;
inline constexpr std::uint16_t kStockAsterisk = 32516;

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_STOCK_ICONS_H_
