// The lines that tell how fast the kit was: "Scanned 138 MB in 26 ms
// (5.4 GB/s)", with ", stopped" after it when the user stopped a scan, and
// how far a running scan has come.
// No Qt.
#ifndef FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_
#define FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace fleetscan::procedures {

// The bytes the scans read and the time the kit worked on them. Sizes are
// written as the command line writes them (ReadableSize: "34.5 kB", "138
// MB"); times in µs, ms or s, three figures at most, one decimal below 10.
// The throughput is left out when no time was measured.
std::string FiguresLine(std::uint64_t bytes, std::chrono::nanoseconds time, bool stopped = false);

// The line while a scan runs: "Scanning: 1.2 GB read (4.6 GB/s)", the
// bytes read so far and the time the kit has worked up to now.
std::string ProgressLine(std::uint64_t bytes, std::chrono::nanoseconds time);

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SCAN_FIGURES_H_
