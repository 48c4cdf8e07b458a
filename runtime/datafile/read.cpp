// The reading side of the driver: open an existing file, check its header
// and its key, fetch records by number.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/datafile/crc32.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"

namespace fleetscan::rt {
namespace {

using datafile::Header;
using datafile::SystemError;
using datafile::UniqueFd;

// Reads exactly `size` bytes at `offset`; a short read means the file is
// not what its size promised.
Status ReadExactly(SystemCalls& system, const std::string& path, int fd, void* data,
                   std::size_t size, std::uint64_t offset, const Status& whenShort) {
  std::size_t got = 0;
  if (const int e = datafile::ReadAll(system, fd, data, size, offset, got))
    return SystemError(path, "cannot read", e);
  if (got < size) return whenShort;
  return Status::Ok();
}

// The key must be the one written with this data file: same build, same
// count, intact.
Status CheckKey(SystemCalls& system, const std::string& dataPath, const Header& header) {
  const std::string path = datafile::KeyFileName(dataPath, header.fingerprint);
  UniqueFd fd;
  struct stat st;
  if (Status e = datafile::OpenRegularFile(path, fd, st); !e.ok()) return e;
  const Status foreign = datafile::Corrupt(path, "is not the key of " + dataPath);
  const std::uint64_t checked = datafile::KeyFileSize(header.records) - datafile::kKeyTrailerSize;
  if (static_cast<std::uint64_t>(st.st_size) != checked + datafile::kKeyTrailerSize) return foreign;

  datafile::KeyHeaderBytes keyHeader;
  if (Status e =
          ReadExactly(system, path, fd.Get(), keyHeader.data(), keyHeader.size(), 0, foreign);
      !e.ok())
    return e;
  if (!datafile::KeyHeaderMatches(keyHeader, header)) return foreign;

  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  std::uint32_t crc = 0;
  for (std::uint64_t offset = 0; offset < checked;) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), checked - offset));
    if (Status e = ReadExactly(system, path, fd.Get(), chunk.data(), size, offset, foreign);
        !e.ok())
      return e;
    crc = datafile::Crc32(crc, chunk.data(), size);
    offset += size;
  }
  unsigned char t[datafile::kKeyTrailerSize];
  if (Status e = ReadExactly(system, path, fd.Get(), t, sizeof t, checked, foreign); !e.ok())
    return e;
  const std::uint32_t stored = std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 |
                               std::uint32_t{t[2]} << 16 | std::uint32_t{t[3]} << 24;
  if (stored != crc) return datafile::Corrupt(path, "damaged key (checksum mismatch)");
  return Status::Ok();
}

}  // namespace

void OpenFile(DemoFile& file, unsigned accessMode) {
  DemoFile::State& s = StateOf(file);
  if (s.buildFailed) return;
  if (accessMode != kReadWriteDenyWrite) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "0x%X", accessMode);
    return s.Fail(Status::InvalidArgument(s.name + ": access mode " + mode + " is not offered"));
  }
  if (s.build) return s.Succeed();  // the build in progress is the open file
  s.Close();
  UniqueFd fd;
  struct stat st;
  Header header;
  if (Status e = datafile::OpenRegularFile(s.name, fd, st); !e.ok()) return s.Fail(std::move(e));
  if (Status e = datafile::ReadHeader(*s.system, s.name, fd.Get(), st, header); !e.ok())
    return s.Fail(std::move(e));
  if (Status e = CheckKey(*s.system, s.name, header); !e.ok()) return s.Fail(std::move(e));
  if (Status e = datafile::HoldForReading(s.name, fd.Get()); !e.ok()) return s.Fail(std::move(e));
  s.data = std::move(fd);
  s.records = header.records;
  s.Succeed();
}

std::uint32_t RecordCount(const DemoFile& file) {
  const DemoFile::State& s = StateOf(file);
  return s.build ? datafile::RecordsAdded(*s.build) : s.records;
}

void GetRecordByNumber(DemoFile& file, std::uint32_t number) {
  DemoFile::State& s = StateOf(file);
  if (!s.data) return s.Fail(Status::InvalidArgument(s.name + ": is not open for reading", EBADF));
  if (number == 0 || number > s.records) {
    return s.Fail(Status::InvalidArgument(s.name + ": has no record " + std::to_string(number) +
                                              " (it holds " + std::to_string(s.records) + ")",
                                          ERANGE));
  }
  DemRecord record;
  std::size_t got = 0;
  const std::uint64_t offset =
      layout::RecordOffset(datafile::kDataOffset, datafile::kSlotLength, number);
  if (const int e =
          datafile::ReadAll(*s.system, s.data.Get(), &record, sizeof record, offset, got)) {
    return s.Fail(SystemError(s.name, "cannot read", e));
  }
  if (got < sizeof record) {
    return s.Fail(Status::Corrupt(
        s.name + ": record " + std::to_string(number) + " is cut short (the file was truncated)",
        EIO));
  }
  file.DEM = record;
  s.current = number;
  s.Succeed();
}

std::uint32_t CurrentRecordNumber(const DemoFile& file) { return StateOf(file).current; }

}  // namespace fleetscan::rt
