/*
 * Works out layout facts from a definition's boxes alone, without any widget. TabOrder gathers the
 * focusable controls, sorts them by height on screen, cuts them into rows and sorts each row from
 * left to right. RoomToTheRight finds the nearest obstacle on a control's line, using HeightOf
 * where a box leaves its size to the default.
 */
#include "windows/arrangement.h"

#include <algorithm>

namespace fleetscan::windows {
namespace {

constexpr int kRowTolerance = 8;  // a text line
constexpr int kRightMargin = 4;

int HeightOf(const Control& control) {
  return control.box.HasDefaultSize() ? DefaultHeight(control.kind) : control.box.height;
}

}  // namespace

bool TakesFocus(Kind kind) {
  return kind == Kind::kEntry || kind == Kind::kButton || kind == Kind::kList ||
         kind == Kind::kMultiLineText;
}

int DefaultHeight(Kind kind) {
  switch (kind) {
    case Kind::kEntry: return 12;
    case Kind::kButton: return 14;
    default: return 10;
  }
}

std::vector<Equate> TabOrder(const Definition& definition) {
  // Toolbar buttons count from the strip's place, so they come first.
  std::vector<Control> focusable;
  // Taken by value, so that the shift below leaves the shared definition unchanged.
  for (Control button : definition.toolbarButtons) {
    button.box.x += definition.toolbar.x;
    button.box.y += definition.toolbar.y;
    focusable.push_back(button);
  }
  for (const Control& control : definition.controls) {
    if (TakesFocus(control.kind)) focusable.push_back(control);
  }
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](const Control& a, const Control& b) { return a.box.y < b.box.y; });
  std::vector<Equate> order;
  for (auto row = focusable.begin(); row != focusable.end();) {
    const int top = row->box.y;
    // The tolerance is measured from the row's topmost control, not from the previous one: tops 6,
    // 12 and 18 give a row of 6 and 12, and 18 starts the next, as it is not below 14.
    const auto rowEnd = std::find_if(row, focusable.end(), [top](const Control& c) {
      return c.box.y >= top + kRowTolerance;
    });
    std::stable_sort(row, rowEnd, [](const Control& a, const Control& b) { return a.box.x < b.box.x; });
    for (auto c = row; c != rowEnd; ++c) order.push_back(c->equate);
    row = rowEnd;
  }
  return order;
}

int RoomToTheRight(const Definition& definition, const Control& control) {
  const int top = control.box.y;
  const int bottom = top + HeightOf(control);
  int right = definition.box.width - kRightMargin;
  for (const Control& other : definition.controls) {
    if (other.kind == Kind::kRectangle || other.box.x <= control.box.x) continue;
    // Edges that only touch do not count: a control spanning 20 to 32 does not share a line with
    // one starting at 32.
    const bool sameLine = other.box.y < bottom && top < other.box.y + HeightOf(other);
    if (sameLine) right = std::min(right, other.box.x);
  }
  return right - control.box.x;
}

}  // namespace fleetscan::windows
