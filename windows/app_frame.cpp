/*
 * Describes the frame window and its toolbar as compile-time constants; Window() returns a
 * reference to that single definition, valid for the whole run.
 */
#include "windows/app_frame.h"

#include <array>

#include "windows/stock_icons.h"

namespace fleetscan::windows::app_frame {
namespace {

// Positions count from the toolbar strip, not the window: with the strip at 1, 1, TabOrder moves
// the first button from 9, 6 to 10, 7.
constexpr std::array<Control, 3> kToolbar{{
    {.equate = kCreateButton, .kind = Kind::kButton, .text = "&Create", .box = {9, 6, 41, 14},
     .message = "Create (new) Test File"},
    {.equate = kFleetscanButton, .kind = Kind::kButton, .text = "&Fleetscan", .box = {59, 6, 41, 14},
     .message = "Do Speed Test"},
    {.equate = kInfoButton, .kind = Kind::kButton, .text = "Info", .box = {200, 5, 20, 19},
     .icon = kStockExclamation, .message = "Info",
     .accessibleDescription = "Shows a short text about this demonstration"},
}};

constexpr Definition kWindow{.id = kId, .title = "Fleetscan for Windows Demo", .bindKind = BindKind::kFrame,
                             .box = {6, 5, 238, 134}, .minimizeBox = true, .icon = "SKREL_ICO",
                             .toolbar = {1, 1, 237, 29}, .toolbarButtons = kToolbar, .statusBar = true};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::app_frame
