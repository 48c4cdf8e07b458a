// "$APPWIN", the application frame: no controls of its own, a toolbar of
// three buttons and a status bar for their messages.
#ifndef FLEETSCAN_WINDOWS_APP_FRAME_H_
#define FLEETSCAN_WINDOWS_APP_FRAME_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows::app_frame {

inline constexpr std::string_view kId = "$APPWIN";

inline constexpr Equate kCreateButton = -1;     // "&Create"
inline constexpr Equate kFleetscanButton = -2;  // "&Fleetscan"
inline constexpr Equate kInfoButton = -3;       // "Info"

const Definition& Window();

}  // namespace fleetscan::windows::app_frame

#endif  // FLEETSCAN_WINDOWS_APP_FRAME_H_
