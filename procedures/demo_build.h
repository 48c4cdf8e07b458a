// A build of the demo data file, shared by the creator window and the
// command line so that both check a request alike, say the same texts and
// make the same file: the checks of a request, in their order, with their
// messages, and the build loop. No Qt.
#ifndef FLEETSCAN_PROCEDURES_DEMO_BUILD_H_
#define FLEETSCAN_PROCEDURES_DEMO_BUILD_H_

#include <cstdint>
#include <functional>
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

// Makes the file of `file` anew with `recordsWanted` generated records, the
// last one's DEM.PURCH being `lastRecordText`, all 30 characters. Stops at
// the first file operation that fails, before any further record: the file
// that was there stays as it was, and the result is the driver's failure
// (its message names the file and the system's reason), or a cancel when
// `recordWritten` stopped it. OK means the file and its key are complete on
// disk and closed.
rt::Status BuildDemoFile(rt::DemoFile& file, std::int32_t recordsWanted,
                         const char (&lastRecordText)[kLastRecordTextWidth],
                         const RecordWritten& recordWritten);

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_DEMO_BUILD_H_
