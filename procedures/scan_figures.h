// The line that tells how fast the kit was: "Scanned 138 MB in 26 ms
// (5.4 GB/s)". No Qt.
#ifndef FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_
#define FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace fleetscan::procedures {

// The bytes the scans read and the time spent in them. Units adapt (B, KB,
// MB, GB, decimal; µs, ms, s): three figures at most, one decimal below 10.
// The throughput is left out when no time was measured.
std::string FiguresLine(std::uint64_t bytes, std::chrono::nanoseconds time);

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_
