// "VESKO$SKREL", the search results: the list of found records, the gauge
// of how far into the file they lie, " Next &Item " and "  E&xit  ".
#ifndef FLEETSCAN_WINDOWS_SEARCH_RESULTS_H_
#define FLEETSCAN_WINDOWS_SEARCH_RESULTS_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows::search_results {

inline constexpr std::string_view kId = "VESKO$SKREL";

inline constexpr Equate kResultsList = 1;      // bound: the results queue
inline constexpr Equate kGauge = 2;
inline constexpr Equate kRecordsFoundLabel = 3;
inline constexpr Equate kGaugeFrame = 4;
inline constexpr Equate kNextItemButton = 5;   // " Next &Item "
inline constexpr Equate kExitButton = 6;       // "  E&xit  "
inline constexpr Equate kFoundCountField = 7;  // bound: the found count
// Beside the declared controls, in the free strip above the list: how long
// the kit's scans of the search took and how fast they read.
inline constexpr Equate kFiguresLine = 8;
// Under the list: the file from its start to its end, a tick where each
// listed record lies and the part read so far shaded.
inline constexpr Equate kFileStrip = 9;
// Beside " Next &Item ": the words for a search that found nothing, or
// whose matches have run out.
inline constexpr Equate kOutcomeLine = 10;

const Definition& Window();

}  // namespace fleetscan::windows::search_results

#endif  // FLEETSCAN_WINDOWS_SEARCH_RESULTS_H_
