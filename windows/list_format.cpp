/*
 * Parses a list box's column format one bracketed item at a time and gives up with nullopt at the
 * first malformed item, never a partial list. Headers are views into `format`, whose text must
 * outlive the columns.
 */
#include "windows/list_format.h"

#include <charconv>

namespace fleetscan::windows {
namespace {

std::optional<ListColumn::Align> AlignOf(char letter) {
  switch (letter) {
    case 'L': return ListColumn::Align::kLeft;
    case 'C': return ListColumn::Align::kCenter;
    case 'R': return ListColumn::Align::kRight;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<ListColumn>> ParseListFormat(std::string_view format) {
  std::vector<ListColumn> columns;
  while (!format.empty()) {
    if (format.front() != '[') return std::nullopt;
    const std::size_t close = format.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[20L~Code~]" `close` is 10 and `item` becomes "20L~Code~": width 20, left aligned,
    // header "Code".
    std::string_view item = format.substr(1, close - 1);
    format.remove_prefix(close + 1);

    ListColumn column;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), column.width);
    if (error != std::errc() || column.width <= 0) return std::nullopt;
    item.remove_prefix(static_cast<std::size_t>(end - item.data()));
    if (item.empty()) return std::nullopt;
    const auto align = AlignOf(item.front());
    if (!align) return std::nullopt;
    column.align = *align;
    item.remove_prefix(1);
    if (!item.empty()) {
      // The size test rejects a lone "~", which is both first and last character; "~~" passes and
      // gives an empty header.
      if (item.size() < 2 || item.front() != '~' || item.back() != '~') return std::nullopt;
      column.header = item.substr(1, item.size() - 2);
      if (column.header.find('~') != std::string_view::npos) return std::nullopt;
    }
    columns.push_back(column);
  }
  if (columns.empty()) return std::nullopt;
  return columns;
}

}  // namespace fleetscan::windows
