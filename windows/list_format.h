// The column format of a list box: "[20L~Code~][60L~Name~]" gives, left to
// right, each column's width in dialog units, its alignment and its header.
#ifndef FLEETSCAN_WINDOWS_LIST_FORMAT_H_
#define FLEETSCAN_WINDOWS_LIST_FORMAT_H_

#include <optional>
#include <string_view>
#include <vector>

namespace fleetscan::windows {

struct ListColumn {
  enum class Align { kLeft, kCenter, kRight };
  int width = 0;  // dialog units
  Align align = Align::kLeft;
  std::string_view header;  // a view into the format text
};

// The columns of `format`, or nullopt when it is not a well-formed format:
// one or more "[" width alignment (L, C or R) "~" header "~" "]", where the
// header part may be left out.
std::optional<std::vector<ListColumn>> ParseListFormat(std::string_view format);

}  // namespace fleetscan::windows

#endif  // FLEETSCAN_WINDOWS_LIST_FORMAT_H_
