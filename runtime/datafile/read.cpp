// The reading side of the driver: open an existing file, check its header,
// fetch records by number.
#include <cerrno>
#include <cstdio>
#include <new>

#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"

namespace fleetscan::rt {
namespace {

using datafile::Header;

// Opening reads the header alone, whatever the number of records: the
// records need no key, so a data file copied, renamed or linked without
// it opens, and a key is never read on the way to a record.
void Open(DemoFile::State& s, unsigned accessMode) {
  if (accessMode != kReadWriteDenyWrite) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "0x%X", accessMode);
    return s.Fail(Status::InvalidArgument(s.name + ": access mode " + mode + " is not offered"));
  }
  if (s.build) return s.Succeed();  // the build in progress is the open file
  s.Close();
  StatusOr<datafile::ExaminedFile> file = datafile::OpenRegularFile(s.name);
  if (!file.ok()) return s.Fail(file.status());
  const StatusOr<Header> header = datafile::ReadHeader(*s.system, s.name, *file);
  if (!header.ok()) return s.Fail(header.status());
  if (Status e = datafile::HoldForReading(s.name, file->fd.Get()); !e.ok()) {
    return s.Fail(std::move(e));
  }
  s.data = std::move(file->fd);
  s.records = header->records;
  s.Succeed();
}

}  // namespace

const Status& OpenFile(DemoFile& file, unsigned accessMode) {
  DemoFile::State& s = StateOf(file);
  if (!s.buildFailed) datafile::Guarded(s, false, [&] { Open(s, accessMode); });
  return s.status;
}

bool NewFileInPlace(const DemoFile& file) { return StateOf(file).newFileInPlace; }

int OpenDescriptor(const DemoFile& file) { return StateOf(file).data.Get(); }

std::uint32_t RecordCount(const DemoFile& file) {
  const DemoFile::State& s = StateOf(file);
  return s.build ? datafile::RecordsAdded(*s.build) : s.records;
}

namespace {

void Fetch(DemoFile& file, DemoFile::State& s, std::uint32_t number) {
  if (!s.data) return s.Fail(Status::InvalidArgument(s.name + ": is not open for reading", EBADF));
  if (number == 0 || number > s.records) {
    return s.Fail(Status::InvalidArgument(s.name + ": has no record " + std::to_string(number) +
                                              " (it holds " + std::to_string(s.records) + ")",
                                          ERANGE));
  }
  DemRecord record;
  const std::uint64_t offset =
      layout::RecordOffset(datafile::kDataOffset, datafile::kSlotLength, number);
  const StatusOr<std::size_t> got = datafile::ReadAll(*s.system, s.data.Get(), &record,
                                                      sizeof record, offset, {s.name, "cannot read"});
  if (!got.ok()) return s.Fail(got.status());
  if (*got < sizeof record) {
    return s.Fail(Status::Corrupt(
        s.name + ": record " + std::to_string(number) + " is cut short (the file was truncated)",
        EIO));
  }
  file.DEM = record;
  s.current = number;
  s.Succeed();
}

}  // namespace

void GetRecordByNumber(DemoFile& file, std::uint32_t number) {
  DemoFile::State& s = StateOf(file);
  datafile::Guarded(s, false, [&] { Fetch(file, s, number); });
}

std::uint32_t CurrentRecordNumber(const DemoFile& file) { return StateOf(file).current; }

}  // namespace fleetscan::rt
