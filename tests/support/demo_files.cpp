/*
 * Turns texts into fixed-width records and writes them to a new data file through the runtime's
 * own file calls, reading the file's last status after the steps to decide whether to go on.
 */
#include "tests/support/demo_files.h"

#include "runtime/core/texts.h"

namespace fleetscan::testsupport {

rt::DemRecord MakeDemRecord(const DemoRecordText& text) {
  rt::DemRecord record;
  rt::AssignString(record.CODE, sizeof record.CODE, text.code.data(), text.code.size());
  rt::AssignString(record.NAME, sizeof record.NAME, text.name.data(), text.name.size());
  rt::AssignString(record.NUMBER, sizeof record.NUMBER, text.number.data(), text.number.size());
  rt::AssignString(record.PURCH, sizeof record.PURCH, text.purch.data(), text.purch.size());
  return record;
}

rt::Status WriteDemoFile(const std::string& path, const std::vector<rt::DemRecord>& records,
                         rt::DemoFileOptions options) {
  rt::DemoFile file(path, options);
  rt::CreateFile(file);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (!rt::LastStatus(file).ok()) return rt::LastStatus(file);
  for (const rt::DemRecord& record : records) {
    // AddRecord is given only the file, so the record has to be in its DEM buffer first.
    file.DEM = record;
    rt::AddRecord(file);
    if (!rt::LastStatus(file).ok()) return rt::LastStatus(file);
  }
  rt::FinishFile(file);
  // Taken before CloseFile, so the caller gets the outcome of FinishFile and not that of closing.
  rt::Status status = rt::LastStatus(file);
  rt::CloseFile(file);
  return status;
}

}  // namespace fleetscan::testsupport
