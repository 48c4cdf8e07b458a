// A build of the demo data file, shared by the creator window and the
// command line so that both check a request alike, say the same texts and
// make the same file: the checks of a request, in their order, with their
// messages, and the build loop. No Qt.
#ifndef FLEETSCAN_PROCEDURES_DEMO_BUILD_H_
#define FLEETSCAN_PROCEDURES_DEMO_BUILD_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/status.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::procedures {

// The text of the last record: a fixed-length text as wide as DEM.PURCH.
inline constexpr std::size_t kLastRecordTextWidth = sizeof rt::DemRecord::PURCH;

// Checked first: a count below 100 (0 and negative counts included).
bool TooFewRecords(std::int32_t recordsWanted);
inline constexpr std::string_view kTooFewRecordsMessage = "Try at least 100 records!";

// Checked second: a text of nothing but blanks (leading blanks before
// anything else do not make a text empty).
bool LastRecordTextEmpty(const char (&lastRecordText)[kLastRecordTextWidth]);
inline constexpr std::string_view kNoLastRecordTextMessage =
    "Enter a string for the last record please.";

// "You now created a random DemoFile with 500 records" for 500.
std::string BuiltMessage(std::int32_t recordsWanted);

// Called after record `recordsWritten` (1 ... recordsWanted) is added; false
// stops the build there.
using RecordWritten = std::function<bool(std::int32_t recordsWritten)>;

// How a build draws and makes its records.
struct BuildSettings {
  // The same seed makes the same file byte for byte, whatever the threads;
  // without one, a seed is drawn from the system's entropy. Records are
  // made in runs of rt::kRunRecords, run i from stream i of the seed
  // (rt::RandomStream), so run 0 holds the records the program's generator
  // gives after SeedRandom(seed).
  std::optional<std::uint64_t> seed;
  // The threads that make records: 0 one per core the process may run on.
  unsigned threads = 0;
};

// Makes the file of `file` anew with `recordsWanted` generated records, the
// last one's DEM.PURCH being `lastRecordText`, all 30 characters. Stops at
// the first file operation that fails, before any further record: the file
// that was there stays as it was, and the result is the driver's failure
// (its message names the file and the system's reason), or a cancel when
// `recordWritten` stopped it. OK means the file and its key are complete on
// disk and closed. `recordWritten` is called on the caller's thread, after
// each record in order, while other threads make the records that follow.
rt::Status BuildDemoFile(rt::DemoFile& file, std::int32_t recordsWanted,
                         const char (&lastRecordText)[kLastRecordTextWidth],
                         const RecordWritten& recordWritten, const BuildSettings& settings = {});

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_DEMO_BUILD_H_
