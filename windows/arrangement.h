// How the controls of a definition sit beside each other: the order in which
// the focus moves, and how far a control of default size may reach.
#ifndef FLEETSCAN_WINDOWS_ARRANGEMENT_H_
#define FLEETSCAN_WINDOWS_ARRANGEMENT_H_

#include <vector>

#include "windows/definition.h"

namespace fleetscan::windows {

// Whether the user can move the focus to a control of this kind.
bool TakesFocus(Kind kind);

// The controls that take the focus, toolbar buttons included, in the order
// of the rows on screen: top to bottom, and left to right within a row.
// Controls whose tops lie less than a text line apart share a row.
std::vector<Equate> TabOrder(const Definition& definition);

// The height in dialog units of a control of this kind whose definition
// gives the default size: that of the declared fields and buttons.
int DefaultHeight(Kind kind);

// The width in dialog units from the control's left edge to the nearest
// control to its right on the same line, or to the window's right margin.
int RoomToTheRight(const Definition& definition, const Control& control);

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_ARRANGEMENT_H_
