// "INFO$INFWIN", the info window: the info text, the credit line and "OK".
#ifndef FLEETSCAN_WINDOWS_INFO_WINDOW_H_
#define FLEETSCAN_WINDOWS_INFO_WINDOW_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows::info_window {

inline constexpr std::string_view kId = "INFO$INFWIN";

inline constexpr Equate kInfoTextField = 1;  // bound: the info text, 300 characters
inline constexpr Equate kCreditLine = 2;
inline constexpr Equate kOkButton = 3;

const Definition& Window();

}  // namespace fleetscan::windows::info_window

#endif  // FLEETSCAN_WINDOWS_INFO_WINDOW_H_
