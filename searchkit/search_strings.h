// The strings a scan takes, and their limits, as every caller of the kit
// checks and fills them.
#ifndef FLEETSCAN_SEARCHKIT_SEARCH_STRINGS_H_
#define FLEETSCAN_SEARCHKIT_SEARCH_STRINGS_H_

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace fleetscan::searchkit {

// A scan holds from 1 to kMaxStrings strings of at most kMaxStringLength
// bytes each; SCANFILE's mode text has at most kMaxModeTextLength bytes.
inline constexpr std::size_t kMaxStrings = 4;
inline constexpr std::size_t kMaxStringLength = 30;
inline constexpr std::size_t kMaxModeTextLength = 10;

// The four strings of a scan of `strings` (up to four): string 1 as given,
// and each of strings 2 to 4 that is empty or not given replaced by string
// 1, a condition a match meets anyway. The views point into `strings`.
constexpr std::array<std::string_view, kMaxStrings> WithEmptyStringsAsFirst(
    std::span<const std::string_view> strings) {
  std::array<std::string_view, kMaxStrings> four{};
  if (!strings.empty()) four[0] = strings[0];
  for (std::size_t i = 1; i < kMaxStrings; ++i) {
    four[i] = i < strings.size() && !strings[i].empty() ? strings[i] : four[0];
  }
  return four;
}

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SEARCH_STRINGS_H_
