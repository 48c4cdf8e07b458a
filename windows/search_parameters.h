// "VESKO$SPWIN", the search parameters: four rows of a label and an entry
// for the search strings, four hint lines, "&OK" and "&Cancel".
#ifndef FLEETSCAN_WINDOWS_SEARCH_PARAMETERS_H_
#define FLEETSCAN_WINDOWS_SEARCH_PARAMETERS_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows::search_parameters {

inline constexpr std::string_view kId = "VESKO$SPWIN";

// In definition order the label of rows 1 and 3 follows its field, and the
// label of rows 2 and 4 comes before it.
inline constexpr Equate kString1Entry = 1;  // bound 1st, "&Record Contains"
inline constexpr Equate kRow1Label = 2;
inline constexpr Equate kRow2Label = 3;
inline constexpr Equate kString2Entry = 4;  // bound 2nd
inline constexpr Equate kString3Entry = 5;  // bound 3rd
inline constexpr Equate kRow3Label = 6;
inline constexpr Equate kRow4Label = 7;
inline constexpr Equate kString4Entry = 8;  // bound 4th
inline constexpr Equate kFirstHintLine = 9;  // 9 to 12, top to bottom
inline constexpr Equate kLastHintLine = 12;
inline constexpr Equate kOkButton = 13;
inline constexpr Equate kCancelButton = 14;

const Definition& Window();

}  // namespace fleetscan::windows::search_parameters

#endif  // FLEETSCAN_WINDOWS_SEARCH_PARAMETERS_H_
