#include "tests/support/demo_files.h"

#include <algorithm>
#include <cstring>

namespace fleetscan::testsupport {
namespace {

template <std::size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

}  // namespace

rt::DemRecord MakeDemRecord(const DemoRecordText& text) {
  rt::DemRecord record;
  Fill(record.CODE, text.code);
  Fill(record.NAME, text.name);
  Fill(record.NUMBER, text.number);
  Fill(record.PURCH, text.purch);
  return record;
}

rt::Status WriteDemoFile(const std::string& path, const std::vector<rt::DemRecord>& records,
                         rt::DemoFileOptions options) {
  rt::DemoFile file(path, options);
  rt::CreateFile(file);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (!rt::LastStatus(file).ok()) return rt::LastStatus(file);
  for (const rt::DemRecord& record : records) {
    file.DEM = record;
    rt::AddRecord(file);
    if (!rt::LastStatus(file).ok()) return rt::LastStatus(file);
  }
  rt::FinishFile(file);
  rt::Status status = rt::LastStatus(file);
  rt::CloseFile(file);
  return status;
}

}  // namespace fleetscan::testsupport
