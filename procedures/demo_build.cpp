#include "procedures/demo_build.h"

#include "procedures/record_generator.h"
#include "runtime/core/random.h"
#include "runtime/core/texts.h"

namespace fleetscan::procedures {

using namespace rt;

namespace {

constexpr std::int32_t kMinimumRecords = 100;

// Stops a build after `failure`: the unfinished file is discarded and the
// old one stays.
Status Abandon(DemoFile& file, Status failure) {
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
                     const RecordWritten& recordWritten, const BuildSettings& settings) {
  CloseFile(file);
  if (const Status& e = CreateFile(file, static_cast<std::uint32_t>(recordsWanted)); !e.ok()) {
    return Abandon(file, e);
  }
  if (const Status& e = OpenFile(file, kReadWriteDenyWrite); !e.ok()) return Abandon(file, e);

  const std::uint64_t seed = settings.seed ? *settings.seed : EntropySeed();
  const auto wanted = static_cast<std::uint32_t>(recordsWanted);
  // Each run from its own stream, so that what a run holds does not depend
  // on which thread made it or when.
  const FillRun fill = [seed, wanted, &lastRecordText](const RecordRun& run) {
    RandomStream random(seed, run.index);
    for (std::size_t i = 0; i < run.count; ++i) GenerateRecord(random, run.records[i]);
    if (run.first + run.count - 1 == wanted) {
      DemRecord& last = run.records[run.count - 1];
      AssignString(last.PURCH, sizeof last.PURCH, lastRecordText, kLastRecordTextWidth);
    }
  };
  // The numbers stay below 2^31: a count of 2^31 - 1 ends without passing it.
  const RecordAdded added = [&recordWritten](std::uint32_t number) {
    return recordWritten(static_cast<std::int32_t>(number));
  };
  // Stopped by `recordWritten`, the unfinished file went already; the old
  // one stays either way.
  if (Status e = AddRecords(file, wanted, settings.threads, fill, added); !e.ok()) {
    return Abandon(file, std::move(e));
  }

  if (const Status& e = FinishFile(file); !e.ok()) return Abandon(file, e);
  CloseFile(file);
  return Status::Ok();
}

}  // namespace fleetscan::procedures
