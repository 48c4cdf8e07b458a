// The figures a build shows while it runs, in two lines, "4,096 of 8,193
// records" and "2,050 a second, 2 s left", and once its records are all
// written, "8,193 records in 1.5 s" and "5,460 a second". No Qt.
#ifndef FLEETSCAN_PROCEDURES_BUILD_FIGURES_H_
#define FLEETSCAN_PROCEDURES_BUILD_FIGURES_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace fleetscan::procedures {

// `written` of `wanted` records after `elapsed`: the rate and the time left
// follow once a record has been written in a time that can be measured.
// Counts are grouped by thousands, rates rounded to three figures, the
// time left to the second below ten minutes and to the minute above.
std::string BuildingFigures(std::int32_t written, std::int32_t wanted, std::chrono::nanoseconds elapsed);

// All `written` records, written in `elapsed`. Lines end in "\n" but the
// last.
std::string BuiltFigures(std::int32_t written, std::chrono::nanoseconds elapsed);

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_BUILD_FIGURES_H_
