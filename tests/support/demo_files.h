// Demo data files for tests, written through the data file driver.
#ifndef FLEETSCAN_TESTS_SUPPORT_DEMO_FILES_H_
#define FLEETSCAN_TESTS_SUPPORT_DEMO_FILES_H_

#include <string>
#include <vector>

#include "runtime/core/status.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::testsupport {

// A record's four fields as texts; each is blank-padded (or cut) to its
// width.
struct DemoRecordText {
  std::string code, name, number, purch;
};

// The 69 bytes of `text` as a DEM record.
rt::DemRecord MakeDemRecord(const DemoRecordText& text);

// Builds `path` anew with `records` in order, through CreateFile, OpenFile,
// AddRecord and FinishFile, and closes it. The outcome of the first step
// that failed, or success.
rt::Status WriteDemoFile(const std::string& path, const std::vector<rt::DemRecord>& records,
                         rt::DemoFileOptions options = {});

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_DEMO_FILES_H_
