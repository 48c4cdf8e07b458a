#include "procedures/demo_build.h"

#include "procedures/record_generator.h"
#include "runtime/core/texts.h"

namespace fleetscan::procedures {

using namespace rt;

namespace {

constexpr std::int32_t kMinimumRecords = 100;

// Stops a build after a failure: the unfinished file is discarded and the
// old one stays. The failure is taken before CloseFile can clear it.
Status Abandon(DemoFile& file) {
  Status failure = LastStatus(file);
  CloseFile(file);
  return failure;
}

}  // namespace

bool TooFewRecords(std::int32_t recordsWanted) { return recordsWanted < kMinimumRecords; }

bool LastRecordTextEmpty(const char (&lastRecordText)[kLastRecordTextWidth]) {
  return CompareStrings(lastRecordText, kLastRecordTextWidth, "", 0) == 0;
}

std::string BuiltMessage(std::int32_t recordsWanted) {
  return "You now created a random DemoFile with " + std::to_string(recordsWanted) +
         " records";
}

Status BuildDemoFile(DemoFile& file, std::int32_t recordsWanted,
                     const char (&lastRecordText)[kLastRecordTextWidth],
                     const RecordWritten& recordWritten) {
  DemRecord& DEM = file.DEM;
  CloseFile(file);
  CreateFile(file, static_cast<std::uint32_t>(recordsWanted));
  if (LastError(file) != 0) return Abandon(file);
  OpenFile(file, kReadWriteDenyWrite);
  if (LastError(file) != 0) return Abandon(file);

  // Counted up before each record, so that a count of 2^31 - 1 ends
  // without the counter passing it.
  std::int32_t recordsWritten = 0;
  while (recordsWritten < recordsWanted) {
    ++recordsWritten;
    GenerateRecord(DEM);
    if (recordsWritten == recordsWanted) {
      AssignString(DEM.PURCH, sizeof DEM.PURCH, lastRecordText, kLastRecordTextWidth);
    }
    AddRecord(file);
    if (LastError(file) != 0) return Abandon(file);
    if (!recordWritten(recordsWritten)) {
      CloseFile(file);  // the unfinished file goes; the old one stays
      return Status::Cancelled(file.FileName() + ": the build was stopped; nothing was replaced");
    }
  }

  FinishFile(file);
  if (LastError(file) != 0) return Abandon(file);
  CloseFile(file);
  return Status::Ok();
}

}  // namespace fleetscan::procedures
