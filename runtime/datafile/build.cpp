// The build side of the driver: a new file written beside the old one under
// a build lock, its key, the sweep of what earlier builds left, and the
// rename that switches the new file in.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "runtime/datafile/crc32.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"

namespace fleetscan::rt {
namespace datafile {
namespace {

// A file written beside the one it will replace. It is removed when the
// object goes, unless kept: a discarded or failed build leaves nothing.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // Creates "<target>.~XXXXXX", exclusively. Returns 0 or an errno.
  int Create(const std::string& target) {
    static constexpr char kTagCharacters[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = target + std::string(kTemporaryMark);
      std::random_device device;
      std::uint64_t bits = std::uint64_t{device()} << 32 | device();
      for (std::size_t i = 0; i < kTemporaryTagLength; ++i, bits /= 62) {
        path += kTagCharacters[bits % 62];
      }
      UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd) {
        path_ = std::move(path);
        fd_ = std::move(fd);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int Fd() const { return fd_.Get(); }

  // Gives the file `target`'s name; until Keep it is still removed on failure.
  int RenameTo(SystemCalls& system, const std::string& target) {
    if (system.Rename(path_.c_str(), target.c_str()) != 0) return errno;
    path_ = target;
    return 0;
  }

  UniqueFd Keep() {
    path_.clear();
    return std::move(fd_);
  }

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace

// A build in progress: the new data file and key beside the old ones, and
// the lock that keeps other builds of the same file out.
struct Build {
  SystemCalls* system;
  Place place;
  UniqueFd lock;
  Header header;  // the records added so far; the fingerprint once finished
  TempFile data;
  TempFile key;
  std::optional<BufferedWriter> writer;   // appends to `data`
  std::vector<std::uint64_t> keyEntries;  // in record order until FinishFile sorts them
};

void BuildDeleter::operator()(Build* build) const { delete build; }

namespace {

// Takes the build lock "<name>.lock" (an OFD lock, so a second build in this
// same process is refused too).
Status LockBuild(const std::string& name, UniqueFd& lock) {
  const std::string path = name + ".lock";
  lock = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
  if (!lock) return SystemError(path, "cannot open the build lock", errno);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(lock.Get(), F_OFD_SETLK, &range) == 0) return Status::Ok();
  if (errno == EAGAIN || errno == EACCES) {
    return Status::Busy(name + ": another build of this file is running");
  }
  return SystemError(path, "cannot lock", errno);
}

// The fingerprint of the valid file now under `name`, if there is one.
std::optional<std::uint32_t> CurrentFingerprint(SystemCalls& system, const std::string& name) {
  UniqueFd fd;
  struct stat st;
  Header header;
  if (!OpenRegularFile(name, fd, st).ok() || !ReadHeader(system, name, fd.Get(), st, header).ok()) {
    return std::nullopt;
  }
  return header.fingerprint;
}

// Removes what earlier builds left beside the file: temporaries of a build
// that was killed, keys of files since replaced. Called under the build
// lock, so none of these is being written. Best effort: a leftover that
// cannot be removed harms nothing and is tried again next time.
void Sweep(const Place& place, std::optional<std::uint32_t> keepKey) {
  DIR* folder = ::opendir(place.folder.c_str());  // close-on-exec in glibc
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    std::uint32_t id = 0;
    const auto kind = datafile::ClassifyEntry(place.base, entry->d_name, &id);
    if (kind == datafile::Leftover::kTemporary ||
        (kind == datafile::Leftover::kKey && keepKey != id)) {
      ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
  }
  ::closedir(folder);
}

Status CheckTarget(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return Status::Ok();
    return SystemError(name, "cannot examine", errno);
  }
  if (S_ISDIR(st.st_mode)) return Status::RefusedByErrno(EISDIR, name);
  if (!S_ISREG(st.st_mode)) return NotRegular(name);
  return Status::Ok();
}

Status CheckFreeSpace(const std::string& name, const Place& place, std::uint32_t records) {
  struct statvfs fs;
  if (::statvfs(place.folder.c_str(), &fs) != 0) {
    return SystemError(place.folder, "cannot read the free space", errno);
  }
  const std::uint64_t free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
  const std::uint64_t needed = datafile::DataFileSize(records) + datafile::KeyFileSize(records);
  if (needed <= free) return Status::Ok();
  return Status::Refused(ENOSPC, name + ": not enough free space: " + std::to_string(needed) +
                                     " bytes needed, " + std::to_string(free) + " bytes free");
}

int SyncFolder(SystemCalls& system, const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  return system.Fsync(fd.Get()) == 0 ? 0 : errno;
}

// The codes in record order: the key follows from them and N.
std::uint32_t Fingerprint(const std::vector<std::uint64_t>& keyEntries) {
  std::uint32_t crc = 0;
  for (const std::uint64_t entry : keyEntries) {
    crc = datafile::Crc32(crc, datafile::EncodeKeyEntry(entry).data(), layout::kCodeWidth);
  }
  return crc;
}

// Writes the key, sorted by code then record number, and syncs it.
int WriteKey(Build& build) {
  std::sort(build.keyEntries.begin(), build.keyEntries.end());
  BufferedWriter out(*build.system, build.key.Fd());
  const auto header = datafile::EncodeKeyHeader(build.header);
  std::uint32_t crc = datafile::Crc32(0, header.data(), header.size());
  int error = out.Append(header.data(), header.size());
  for (std::size_t i = 0; i < build.keyEntries.size() && error == 0; ++i) {
    const auto entry = datafile::EncodeKeyEntry(build.keyEntries[i]);
    crc = datafile::Crc32(crc, entry.data(), entry.size());
    error = out.Append(entry.data(), entry.size());
  }
  const unsigned char trailer[datafile::kKeyTrailerSize] = {
      static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
      static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
  if (error == 0) error = out.Append(trailer, sizeof trailer);
  if (error == 0) error = out.Flush();
  if (error == 0 && build.system->Fdatasync(build.key.Fd()) != 0) error = errno;
  return error;
}

}  // namespace
std::uint32_t RecordsAdded(const Build& build) { return build.header.records; }

}  // namespace datafile

using namespace datafile;

namespace {

void StartBuild(DemoFile::State& s, std::optional<std::uint32_t> plannedRecords) {
  s.Close();
  std::unique_ptr<Build, BuildDeleter> build(new Build);
  build->system = s.system;
  build->place = PlaceOf(s.name);
  const std::string& base = build->place.base;
  if (base.empty() || base == "." || base == "..")
    return s.FailBuild(Status::RefusedByErrno(EISDIR, s.name));
  if (Status e = LockBuild(s.name, build->lock); !e.ok()) return s.FailBuild(std::move(e));
  Sweep(build->place, CurrentFingerprint(*s.system, s.name));
  if (Status e = CheckTarget(s.name); !e.ok()) return s.FailBuild(std::move(e));
  if (plannedRecords) {
    if (Status e = CheckFreeSpace(s.name, build->place, *plannedRecords); !e.ok())
      return s.FailBuild(std::move(e));
  }
  for (TempFile* temp : {&build->data, &build->key}) {
    if (const int e = temp->Create(s.name)) {
      return s.FailBuild(SystemError(s.name, "cannot create a new file beside it", e));
    }
  }
  // The header stays zeros until FinishFile writes it: an unfinished file is
  // never taken for one of ours.
  build->writer.emplace(*s.system, build->data.Fd(), datafile::kHeaderSize);
  s.build = std::move(build);
  s.Succeed();
}

}  // namespace

void CreateFile(DemoFile& file) { StartBuild(StateOf(file), std::nullopt); }

void CreateFile(DemoFile& file, std::uint32_t records) { StartBuild(StateOf(file), records); }

void AddRecord(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  if (s.buildFailed) return;
  if (!s.build) return s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
  Build& b = *s.build;
  if (b.header.records == UINT32_MAX)
    return s.FailBuild(Status::Refused(EOVERFLOW, s.name + ": holds the most records a file can"));
  if (const int e = b.writer->Append(&file.DEM, sizeof file.DEM)) {
    return s.FailBuild(SystemError(s.name, "cannot write the new file", e));
  }
  try {
    b.keyEntries.push_back(datafile::KeyEntry(file.DEM.CODE, b.header.records + 1));
  } catch (const std::bad_alloc&) {
    return s.FailBuild(SystemError(s.name, "cannot hold the key", ENOMEM));
  }
  ++b.header.records;
  s.Succeed();
}

void FinishFile(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  if (s.buildFailed) return;
  if (!s.build) return s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
  Build& b = *s.build;
  int e = b.writer->Flush();
  b.header.fingerprint = Fingerprint(b.keyEntries);
  const auto header = datafile::EncodeHeader(b.header);
  if (e == 0) e = datafile::WriteAll(*s.system, b.data.Fd(), header.data(), header.size(), 0);
  if (e != 0) return s.FailBuild(SystemError(s.name, "cannot write the new file", e));
  // A failed fdatasync is never retried: the kernel may have dropped the
  // pages it could not write, so a second call could succeed over lost data.
  if (s.system->Fdatasync(b.data.Fd()) != 0) {
    return s.FailBuild(SystemError(s.name, "cannot save the new file to disk", errno));
  }
  try {
    e = WriteKey(b);
  } catch (const std::bad_alloc&) {
    e = ENOMEM;
  }
  if (e != 0) return s.FailBuild(SystemError(s.name, "cannot write the new key", e));
  // The key first under its own name: the data file's rename is the one
  // step that switches the new build in.
  if ((e = b.key.RenameTo(*s.system, datafile::KeyFileName(s.name, b.header.fingerprint))) != 0) {
    return s.FailBuild(SystemError(s.name, "cannot put the new key in place", e));
  }
  if ((e = b.data.RenameTo(*s.system, s.name)) != 0) {
    // The same records make the same key under the same name, so the key
    // just put in place may be the old file's own: it stays, and the next
    // build sweeps it if it belongs to no file.
    b.key.Keep();
    return s.FailBuild(SystemError(s.name, "cannot put the new file in place", e));
  }
  b.key.Keep();
  UniqueFd data = b.data.Keep();
  const Header built = b.header;
  Sweep(b.place, built.fingerprint);
  e = SyncFolder(*s.system, b.place.folder);
  s.build.reset();  // releases the build lock
  if (e != 0) {
    s.buildFailed = true;
    return s.Fail(SystemError(s.name, "is in place, but its folder cannot be saved to disk", e));
  }
  if (Status e = HoldForReading(s.name, data.Get()); !e.ok()) return s.Fail(std::move(e));
  s.data = std::move(data);
  s.records = built.records;
  s.Succeed();
}

}  // namespace fleetscan::rt
