/*
 * Answers lookups over declared windows: a picture's width, a window by module and id, a control
 * by equate. The searches are linear and return nullptr on a miss, so callers must test the
 * pointer.
 */
#include "windows/definition.h"

#include <algorithm>
#include <charconv>

namespace fleetscan::windows {

int PictureWidth(std::string_view picture) {
  std::string_view digits;
  if (picture.starts_with("s")) digits = picture.substr(1);
  if (picture.starts_with("n_")) digits = picture.substr(2);
  int width = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
  // The digits must fill the rest of the picture: "s20" gives 20, but "s20x", "s" and an
  // overflowing number give 0.
  return error == std::errc() && end == digits.data() + digits.size() ? width : 0;
}

const Definition* Catalog::Find(std::string_view module, std::string_view windowId) const {
  if (module != moduleId) return nullptr;
  const auto found = std::find_if(definitions.begin(), definitions.end(),
                                  [windowId](const Definition& d) { return d.id == windowId; });
  // The entries are reference wrappers; get() yields the definition itself, not the wrapper in the
  // span.
  return found == definitions.end() ? nullptr : &found->get();
}

const Control* FindControl(const Definition& definition, Equate equate) {
  // Copies the spans, not the controls, so the returned pointer outlives the loop.
  for (const auto controls : {definition.controls, definition.toolbarButtons}) {
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [equate](const Control& c) { return c.equate == equate; });
    if (found != controls.end()) return &*found;
  }
  return nullptr;
}

}  // namespace fleetscan::windows
