#include "runtime/datafile/datafile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "runtime/datafile/crc32.h"
#include "runtime/datafile/format.h"
#include "runtime/datafile/io.h"

namespace fleetscan::rt {
namespace {

using datafile::BufferedWriter;
using datafile::Header;
using datafile::UniqueFd;

Status SystemError(const std::string& file, const char* what, int code) {
  return Status::FromErrno(code, file, what);
}

Status Corrupt(const std::string& file, const std::string& why) {
  return Status::Corrupt(file + ": " + why);
}

Status NotRegular(const std::string& file) {
  return Status::Refused(EINVAL, file + ": is not a regular file");
}

struct Place {
  std::string folder;  // for statvfs, the sweep and the folder sync
  std::string base;    // the file's name within it
};

Place PlaceOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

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
      std::string path = target + std::string(datafile::kTemporaryMark);
      std::random_device device;
      std::uint64_t bits = std::uint64_t{device()} << 32 | device();
      for (std::size_t i = 0; i < datafile::kTemporaryTagLength; ++i, bits /= 62) {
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

// Opens `path` for reading. O_NONBLOCK so that a FIFO or a device cannot
// hang the open; then only a regular file is taken.
Status OpenRegularFile(const std::string& path, UniqueFd& fd, struct stat& st) {
  fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return SystemError(path, "cannot open", errno);
  if (::fstat(fd.Get(), &st) != 0) return SystemError(path, "cannot examine", errno);
  if (S_ISDIR(st.st_mode)) return Status::RefusedByErrno(EISDIR, path);
  if (!S_ISREG(st.st_mode)) return NotRegular(path);
  return Status::Ok();
}

Status ReadHeader(SystemCalls& system, const std::string& path, int fd, const struct stat& st,
                                Header& header) {
  datafile::HeaderBytes bytes{};
  std::size_t got = 0;
  if (const int e = datafile::ReadAll(system, fd, bytes.data(), bytes.size(), 0, got)) {
    return SystemError(path, "cannot read", e);
  }
  if (got < bytes.size()) return Corrupt(path, "not a demo data file (too short)");
  std::string why;
  if (!datafile::DecodeHeader(bytes, header, why)) return Corrupt(path, why);
  const std::uint64_t expected = datafile::DataFileSize(header.records);
  if (static_cast<std::uint64_t>(st.st_size) != expected) {
    return Corrupt(path, "size is " + std::to_string(st.st_size) +
                                 " bytes, but its header says " + std::to_string(expected) +
                                 " (truncated or extended)");
  }
  return Status::Ok();
}

// Reads exactly `size` bytes at `offset`; a short read means the file is
// not what its size promised.
Status ReadExactly(SystemCalls& system, const std::string& path, int fd, void* data, std::size_t size,
                                 std::uint64_t offset, const Status& whenShort) {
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
  if (Status e = OpenRegularFile(path, fd, st); !e.ok()) return e;
  const Status foreign = Corrupt(path, "is not the key of " + dataPath);
  const std::uint64_t checked = datafile::KeyFileSize(header.records) - datafile::kKeyTrailerSize;
  if (static_cast<std::uint64_t>(st.st_size) != checked + datafile::kKeyTrailerSize) return foreign;

  datafile::KeyHeaderBytes keyHeader;
  if (Status e = ReadExactly(system, path, fd.Get(), keyHeader.data(), keyHeader.size(), 0, foreign); !e.ok()) return e;
  if (!datafile::KeyHeaderMatches(keyHeader, header)) return foreign;

  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  std::uint32_t crc = 0;
  for (std::uint64_t offset = 0; offset < checked;) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), checked - offset));
    if (Status e = ReadExactly(system, path, fd.Get(), chunk.data(), size, offset, foreign); !e.ok()) return e;
    crc = datafile::Crc32(crc, chunk.data(), size);
    offset += size;
  }
  unsigned char t[datafile::kKeyTrailerSize];
  if (Status e = ReadExactly(system, path, fd.Get(), t, sizeof t, checked, foreign); !e.ok()) return e;
  const std::uint32_t stored = std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 |
                               std::uint32_t{t[2]} << 16 | std::uint32_t{t[3]} << 24;
  if (stored != crc) return Corrupt(path, "damaged key (checksum mismatch)");
  return Status::Ok();
}

// A shared OFD lock: a writer of ours that wants to write the file in place
// must wait, readers and SCANFILE's plain open are not hindered, and a
// rename over the file still succeeds.
Status HoldForReading(const std::string& path, int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Status::Ok();
  if (errno == EAGAIN || errno == EACCES) return Status::Busy(path + ": is being written");
  return SystemError(path, "cannot lock", errno);
}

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

Status CheckFreeSpace(const std::string& name, const Place& place,
                                    std::uint32_t records) {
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

struct DemoFile::State {
  std::string name;
  SystemCalls* system = &SystemCalls::Real();
  Status status;
  std::unique_ptr<Build> build;  // while a build is in progress
  bool buildFailed = false;      // a call of the build failed; the build is gone
  UniqueFd data;                 // the open file, read by record number
  std::uint32_t records = 0;     // N of the open file
  std::uint32_t current = 0;     // the record last fetched

  void Succeed() { status = Status::Ok(); }
  void Fail(Status e) { status = std::move(e); }
  // Discards the build (its files go with it) and keeps its error.
  void FailBuild(Status e) {
    build.reset();
    buildFailed = true;
    Fail(std::move(e));
  }
  void Close() {
    build.reset();
    buildFailed = false;
    data = UniqueFd();
    records = 0;
    current = 0;
  }
};

DemoFile::State& StateOf(DemoFile& file) { return *file.state_; }
const DemoFile::State& StateOf(const DemoFile& file) { return *file.state_; }

DemoFile::DemoFile(std::string fileName, DemoFileOptions options)
    : state_(std::make_unique<State>()) {
  state_->name = std::move(fileName);
  if (options.system != nullptr) state_->system = options.system;
}

DemoFile::~DemoFile() = default;

const std::string& DemoFile::FileName() const { return state_->name; }

void CloseFile(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  s.Close();
  s.Succeed();
}

namespace {

void StartBuild(DemoFile::State& s, std::optional<std::uint32_t> plannedRecords) {
  s.Close();
  auto build = std::make_unique<Build>();
  build->system = s.system;
  build->place = PlaceOf(s.name);
  const std::string& base = build->place.base;
  if (base.empty() || base == "." || base == "..") return s.FailBuild(Status::RefusedByErrno(EISDIR, s.name));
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
  if (Status e = OpenRegularFile(s.name, fd, st); !e.ok()) return s.Fail(std::move(e));
  if (Status e = ReadHeader(*s.system, s.name, fd.Get(), st, header); !e.ok()) return s.Fail(std::move(e));
  if (Status e = CheckKey(*s.system, s.name, header); !e.ok()) return s.Fail(std::move(e));
  if (Status e = HoldForReading(s.name, fd.Get()); !e.ok()) return s.Fail(std::move(e));
  s.data = std::move(fd);
  s.records = header.records;
  s.Succeed();
}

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

std::uint32_t RecordCount(const DemoFile& file) {
  const DemoFile::State& s = StateOf(file);
  return s.build ? s.build->header.records : s.records;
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
  if (const int e = datafile::ReadAll(*s.system, s.data.Get(), &record, sizeof record, offset, got)) {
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

const Status& LastStatus(const DemoFile& file) { return StateOf(file).status; }

int LastError(const DemoFile& file) { return StateOf(file).status.code(); }

const std::string& LastErrorText(const DemoFile& file) { return StateOf(file).status.message(); }

}  // namespace fleetscan::rt
