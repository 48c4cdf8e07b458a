// Builds the hidden window of a definition on a procedure's variables,
// already checked to fit it.
#ifndef FLEETSCAN_RUNTIME_GUI_WINDOW_BUILDER_H_
#define FLEETSCAN_RUNTIME_GUI_WINDOW_BUILDER_H_

#include <memory>
#include <span>

#include "runtime/gui/bound_window.h"
#include "runtime/gui/runtime.h"
#include "windows/definition.h"

namespace fleetscan::rt {

// Places and sizes follow the definition in dialog units of the window font.
// Where a text in the fonts at hand needs more room than declared, every
// unit of the window widens alike, so that it keeps its proportions and no
// text is cut off.
std::unique_ptr<BoundWindow> BuildWindow(const windows::Definition& definition,
                                         std::span<const Bound> variables);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_WINDOW_BUILDER_H_
