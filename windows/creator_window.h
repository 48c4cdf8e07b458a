// "CREATOR$CREWIN", the demo data creator: the number of records, the text
// of the last record, the gauge of the build, "&Build" and "&Exit".
#ifndef FLEETSCAN_WINDOWS_CREATOR_WINDOW_H_
#define FLEETSCAN_WINDOWS_CREATOR_WINDOW_H_

#include <string_view>

#include "windows/definition.h"

namespace fleetscan::windows::creator_window {

inline constexpr std::string_view kId = "CREATOR$CREWIN";

inline constexpr Equate kRecordsLabel = 1;
inline constexpr Equate kRecordsEntry = 2;         // bound 1st: the number of records
inline constexpr Equate kRecordsHint = 3;          // "Try 500 for starters"
inline constexpr Equate kLastRecordLabel = 4;
inline constexpr Equate kLastRecordTextEntry = 5;  // bound 2nd: the last record's text
inline constexpr Equate kLastRecordHint = 6;       // "For testing the speed of Fleetscan"
inline constexpr Equate kGaugeFrame = 7;
inline constexpr Equate kBuildButton = 8;
inline constexpr Equate kExitButton = 9;
inline constexpr Equate kGauge = 10;
// Beside the declared controls, under the gauge: what the build is doing
// when the gauge alone cannot say (saving to disk, a close that waits).
inline constexpr Equate kStatusLine = 11;
// Above the gauge, in two lines: the records written, the rate and the
// time left while the build runs, then how long it took.
inline constexpr Equate kFiguresLine = 12;

const Definition& Window();

}  // namespace fleetscan::windows::creator_window

#endif  // FLEETSCAN_WINDOWS_CREATOR_WINDOW_H_
