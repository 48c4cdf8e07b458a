#include "procedures/show_info.h"

#include <span>
#include <string_view>

#include "runtime/core/expression_stack.h"
#include "runtime/gui/runtime.h"
#include "runtime/core/texts.h"
#include "windows/catalog.h"
#include "windows/info_window.h"

namespace fleetscan::procedures {

namespace {

constexpr std::size_t kInfoTextWidth = 300;

// The info text in the stretches it is stored in. Only the text built so far
// is clipped before the next piece joins it, so a piece's leading blank stays
// and nothing is put between the pieces.
constexpr std::string_view kInfoPieces[] = {
    "This simple demo shows how easy it is to integrate",
    " the Fleetscan text retrieval kit with Tessaro for",
    " Windows. It uses a gauge VBX and Fleetscan. First",
    " create a random file with Create then choose Fleet",
    "scan to do some searching. See Read.me for more info.",
    " Have fun!!!",
};

}  // namespace

void INFO() {
  char infoText[kInfoTextWidth];
  rt::WindowHandle window = 0;

  rt::ClearString(infoText, kInfoTextWidth);
  rt::BindWindow(rt::kBindWindow, window, windows::kModuleId, windows::info_window::kId,
                 {rt::FixedTextRef(infoText, kInfoTextWidth)});

  rt::AssignString(infoText, kInfoTextWidth, kInfoPieces[0].data(), kInfoPieces[0].size());
  for (const std::string_view piece : std::span(kInfoPieces).subspan(1)) {
    rt::PushString(infoText, kInfoTextWidth);
    rt::ClipString();
    rt::PushString(piece.data(), piece.size());
    rt::ConcatStrings();
    rt::PopString(infoText, kInfoTextWidth);
  }

  rt::OpenWindow(window);
  rt::BeginEventLoop();
  for (;;) {
    if (rt::CurrentControl() == windows::info_window::kOkButton && rt::CurrentEvent() == rt::kEventAccepted) break;
    if (rt::NextEvent(rt::kLoopNormal) != 0) break;
  }
  rt::EndEventLoop(0);
  rt::ReleaseWindow(window);
}

}  // namespace fleetscan::procedures
