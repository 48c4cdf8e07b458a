// What the data file driver's two halves share: the file object's state,
// the place of a file, and the checks both the build and the reading side
// make of an existing file. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_FILE_STATE_H_
#define FLEETSCAN_RUNTIME_DATAFILE_FILE_STATE_H_

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/format.h"
#include "runtime/datafile/io.h"

namespace fleetscan::rt {
namespace datafile {

struct Build;  // a build in progress; the build side's own
struct BuildDeleter {
  void operator()(Build* build) const;
};

// The number of records added so far.
std::uint32_t RecordsAdded(const Build& build);

struct Place {
  std::string folder;  // for statvfs, the sweep and the folder sync
  std::string base;    // the file's name within it
};
Place PlaceOf(const std::string& name);

// "<file>: is not a regular file".
Status NotRegular(const std::string& file);

// A file open for reading, and what fstat said of it then.
struct ExaminedFile {
  UniqueFd fd;
  struct stat st {};
};

// Opens `path` for reading: only a regular file is taken, and a FIFO or a
// device cannot hang the open.
StatusOr<ExaminedFile> OpenRegularFile(const std::string& path);

// Reads and checks the header of `file`, opened on `path`, and that the
// file has the size the header gives.
StatusOr<Header> ReadHeader(SystemCalls& system, const std::string& path, const ExaminedFile& file);

// A shared OFD lock on the open file: writing it in place is held off,
// readers, the scan's plain open and a rename over it are not.
Status HoldForReading(const std::string& path, int fd);

}  // namespace datafile

struct DemoFile::State {
  std::string name;
  SystemCalls* system = &SystemCalls::Real();
  bool replaceAnyFile = false;  // DemoFileOptions::replaceAnyRegularFile
  Status status;
  std::unique_ptr<datafile::Build, datafile::BuildDeleter> build;  // while a build is in progress
  bool buildFailed = false;     // a call of the build failed; the build is gone
  bool newFileInPlace = false;  // the last FinishFile renamed the new file in place
  datafile::UniqueFd data;      // the open file, read by record number
  std::uint32_t records = 0;    // N of the open file
  std::uint32_t current = 0;    // the record last fetched

  void Succeed() { status = Status::Ok(); }
  void Fail(Status e) { status = std::move(e); }
  // Discards the build (its files go with it) and keeps its error.
  void FailBuild(Status e) {
    build.reset();
    buildFailed = true;
    Fail(std::move(e));
  }
  // Out of memory: when `building`, the build is discarded (the old file stays),
  // and the failure is said, in words if there is still room for them.
  void FailForMemory(bool building) noexcept {
    if (building) {
      build.reset();
      buildFailed = true;
    }
    status = datafile::OutOfMemory(name);
  }
  void Close() {
    build.reset();
    buildFailed = false;
    newFileInPlace = false;
    data = datafile::UniqueFd();
    records = 0;
    current = 0;
  }
};

namespace datafile {

// Runs `operation` on `s`; running out of memory becomes a failure of `s`
// instead of an exception (of the build, when `building`).
template <class Operation>
void Guarded(DemoFile::State& s, bool building, Operation operation) noexcept {
  try {
    operation();
  } catch (const std::bad_alloc&) {
    s.FailForMemory(building);
  }
}

}  // namespace datafile

DemoFile::State& StateOf(DemoFile& file);
const DemoFile::State& StateOf(const DemoFile& file);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_DATAFILE_FILE_STATE_H_
