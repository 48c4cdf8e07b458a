// The build side of the driver: a new file written beside the old one, its
// key, the sweep of keys whose data file was replaced, and the rename that
// switches the new file in.
//
// Beside the data file a build keeps only files of its own, named by the
// CRC of the data file's name (TemporaryName): the new data file, which
// also carries the build lock (an OFD lock: a second build of the same file,
// in this process or another, is refused), the new key, and for large
// builds the sorted runs of the key. All three go when the build ends,
// whichever way; a build killed outright leaves them to the next build of
// the same file, which takes them over.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>

#include "layout/file_identity.h"
#include "runtime/core/sizes.h"
#include "runtime/datafile/background_writer.h"
#include "runtime/datafile/crc32.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"
#include "runtime/datafile/key_writer.h"
#include "runtime/datafile/run_maker.h"
#include "runtime/datafile/temporary_file.h"

namespace fleetscan::rt {
namespace datafile {

constexpr std::size_t kPendingCodesBytes = 16384;

// A build in progress.
struct Build {
  Build(SystemCalls& system, std::string fileName) : calls(system), name(std::move(fileName)) {}

  // The file object's seam, taken one call at a time: the data file is
  // written by a thread of its own while records are added.
  SerializedCalls calls;
  std::string name;    // as the caller gave it, for messages
  std::string target;  // the file that is replaced: `name`, its links followed
  Place place;         // the target's folder and name in it
  UniqueFd folder;     // for the name limit and the folder's sync
  std::size_t nameMax = NAME_MAX;
  Header header;  // the records added so far; the fingerprint once finished
  // What is at the target as the build starts: the file opened, while it
  // is examined, and its identity; nothing when there is none.
  std::optional<OpenedFile> existing;
  std::optional<layout::FileIdentity> existingIdentity;
  std::optional<std::uint32_t> replaced;  // the fingerprint of the data file at the target
  TempFile data;  // the new data file; holds the build lock
  TempFile key;
  TempFile run;                          // the key's sorted runs, made only when they are needed
  std::optional<BackgroundWriter> writer;  // appends to `data`
  std::optional<KeyWriter> keys;
  // The codes not yet in the fingerprint: one CRC call per block of them.
  std::string pendingCodes;

  void FoldPendingCodes() {
    header.fingerprint = Crc32(header.fingerprint, pendingCodes.data(), pendingCodes.size());
    pendingCodes.clear();
  }

  // The words of the failures of its new files.
  ErrorContext DataFailure() const { return {name, "cannot write the new file"}; }
  ErrorContext KeyFailure() const { return {name, "cannot write the new key"}; }

  std::string InFolder(const std::string& entry) const {
    return place.folder == "." && target.find('/') == std::string::npos
               ? entry
               : (place.folder == "/" ? "/" : place.folder + "/") + entry;
  }
};

void BuildDeleter::operator()(Build* build) const { delete build; }

std::uint32_t RecordsAdded(const Build& build) { return build.header.records; }

namespace {

Status ChangedWhileExamined(const std::string& name) {
  return Status::Refused(EAGAIN, name + ": changed while it was examined; try again");
}

// Follows symbolic links from `name` to the file a build replaces (which
// need not exist yet), so that the link stays a link. Only as far as the
// kernel itself follows them for this user: a link it refuses (another
// user's, in a sticky folder open to all) is refused here too, and the file
// reached by hand must be the one the kernel reaches.
StatusOr<std::string> ResolveLinks(const std::string& name) {
  // O_PATH: the kernel's own walk, without reading, blocking or needing any
  // right to the file. Only "no such file" lets a build go on to make one.
  const UniqueFd reached(::open(name.c_str(), O_PATH | O_CLOEXEC));
  const int refusal = reached ? 0 : errno;
  struct stat st;
  if (refusal != 0 && refusal != ENOENT) {
    const bool link = ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return SystemError(name, link ? "cannot follow the link" : "cannot examine", refusal);
  }
  std::string target = name;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return SystemError(name, "cannot examine", errno);
      // Nothing there, as the kernel found; its folder is looked at next.
      if (!reached) return target;
      return ChangedWhileExamined(name);
    }
    if (!S_ISLNK(st.st_mode)) {
      struct stat kernels;
      if (reached && ::fstat(reached.Get(), &kernels) == 0 &&
          layout::IdentityOf(kernels).SameFileAs(layout::IdentityOf(st))) {
        return target;
      }
      return ChangedWhileExamined(name);
    }
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.c_str(), link, sizeof link);
    if (size < 0) return SystemError(name, "cannot examine", errno);
    if (static_cast<std::size_t>(size) == sizeof link) {
      return SystemError(name, "cannot examine", ENAMETOOLONG);
    }
    std::string to(link, static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    if (!to.starts_with('/') && slash != std::string::npos) {
      to = target.substr(0, slash + 1) + to;
    }
    target = std::move(to);
  }
  return SystemError(name, "cannot examine", ELOOP);
}

// Up to 8 first bytes of the file open on `path`, or "?" when they cannot
// be read.
std::string Head(SystemCalls& system, const std::string& path, int fd) {
  char head[8];
  const StatusOr<std::size_t> got = ReadAll(system, fd, head, sizeof head, 0, {path, "cannot read"});
  if (!got.ok()) return "?";
  return std::string(head, *got);
}

// True when `entry` in `folder` is a key of ours, of the fingerprint its
// name gives, whole in size.
bool IsKeyOfOurs(SystemCalls& system, int folder, const char* entry, std::uint32_t fingerprint) {
  UniqueFd fd(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  KeyHeaderBytes bytes;
  const StatusOr<std::size_t> got =
      ReadAll(system, fd.Get(), bytes.data(), bytes.size(), 0, {entry, "cannot read"});
  Header header;
  return got.ok() && *got == bytes.size() && DecodeKeyHeader(bytes, header) &&
         header.fingerprint == fingerprint &&
         static_cast<std::uint64_t>(st.st_size) == KeyFileSize(header.records);
}

// Removes the keys of data files this name held before: a name of a key of
// this data file, content of a key of ours, and not the key of the file now
// there, nor `alsoKeep`. Called under the build lock. Best effort: a key
// that stays harms nothing and is tried again next time.
void SweepKeys(Build& b, std::optional<std::uint32_t> keep,
               std::optional<std::uint32_t> alsoKeep = std::nullopt) {
  const int fd = ::openat(b.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    std::uint32_t fingerprint = 0;
    if (IsKeyFileNameOf(b.place.base, entry->d_name, b.nameMax, fingerprint) &&
        keep != fingerprint && alsoKeep != fingerprint && IsKeyOfOurs(b.calls, b.folder.Get(), entry->d_name, fingerprint)) {
      (void)b.calls.Unlink(b.InFolder(entry->d_name).c_str());
    }
  }
  ::closedir(folder);
}

// Opens what is at the target, once, and checks that it may be replaced:
// nothing, or a regular file that begins as a data file of ours does
// (complete or damaged), or any regular file when the caller says so.
// Failures are said of the name the caller gave, whatever a link led to.
Status ExamineTarget(Build& b, bool replaceAnyFile) {
  b.existing.reset();
  b.existingIdentity.reset();
  OpenedFile file;
  file.fd = UniqueFd(::open(b.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int error = file.fd ? 0 : errno;
  if (!file.fd) {
    if (error == ENOENT) return Status::Ok();
    // Not to be read: what it is, from its name alone.
    if (::stat(b.target.c_str(), &file.st) != 0) return SystemError(b.name, "cannot examine", error);
  } else if (::fstat(file.fd.Get(), &file.st) != 0) {
    return SystemError(b.name, "cannot examine", errno);
  }
  if (S_ISDIR(file.st.st_mode)) return Status::RefusedByErrno(EISDIR, b.name);
  if (!S_ISREG(file.st.st_mode)) return NotRegular(b.name);
  b.existingIdentity = layout::IdentityOf(file.st);
  if (!file.fd) {
    if (replaceAnyFile) return Status::Ok();
    return SystemError(b.name, "cannot examine", error);
  }
  if (!replaceAnyFile) {
    char head[8];
    const StatusOr<std::size_t> got =
        ReadAll(b.calls, file.fd.Get(), head, sizeof head, 0, {b.name, "cannot examine"});
    if (!got.ok()) return got.status();
    if (!HasDataSignature(std::string_view(head, *got))) {
      return Status::Exists(b.name + ": is not a demo data file, so it is not replaced");
    }
  }
  b.existing = std::move(file);
  return Status::Ok();
}

// Under the build lock: the target is still the file examined, as it was;
// else (a build that finished just before the lock was ours) it is
// examined again, now that no build can change it.
Status ExamineTargetUnderLock(Build& b, bool replaceAnyFile) {
  struct stat st;
  std::optional<layout::FileIdentity> now;
  if (::stat(b.target.c_str(), &st) == 0) {
    now = layout::IdentityOf(st);
  } else if (errno != ENOENT) {
    return SystemError(b.name, "cannot examine", errno);
  }
  if (now == b.existingIdentity) return Status::Ok();
  return ExamineTarget(b, replaceAnyFile);
}

// The room a build of `records` takes, and the room in `folder`, open on
// `folderName`: the one measure of CreateFile and RoomFor.
StatusOr<Room> MeasureRoom(int folder, const std::string& folderName, std::uint32_t records) {
  struct statvfs fs;
  if (::fstatvfs(folder, &fs) != 0) {
    return SystemError(folderName, "cannot read the free space", errno);
  }
  return Room{.needed = DataFileSize(records) + KeyFileSize(records),
              .free = std::uint64_t{fs.f_bavail} * fs.f_frsize};
}

Status CheckRoom(const Build& b, std::uint32_t records) {
  const StatusOr<Room> room = MeasureRoom(b.folder.Get(), b.place.folder, records);
  if (!room.ok()) return room.status();
  if (room->needed <= room->free) return Status::Ok();
  return Status::Refused(ENOSPC, b.name + ": not enough free space: " + ReadableSize(room->needed) +
                                     " needed, " + ReadableSize(room->free) + " free");
}

UniqueFd OpenFolder(const Place& place) {
  return UniqueFd(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Removes the build file at `path` that a killed build left (another
// user's, which this user may not write, or one this build does not need):
// when it is ours by its content and, with `locked`, no build holds its
// lock. True when it is gone.
bool RemoveAbandoned(SystemCalls& system, const std::string& path, bool locked) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !LooksLikeOurs(Head(system, path, fd.Get()))) {
    return false;
  }
  if (locked) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (::fcntl(fd.Get(), F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK) return false;
  }
  return ::unlink(path.c_str()) == 0;
}

// A file not ours under the name of one of the build's own: left alone,
// and the build is not made.
Status InTheWay(const Build& b, const std::string& path) {
  return Status::Refused(EEXIST, b.name + ": the build was not made, because " + path +
                                     " is in the way; move it away or delete it");
}

// Opens the build file `suffix` of the target, creating it, and makes it
// ours and empty. With `lock`, first takes the build lock on it: a live
// build holds it, and only a file that nobody holds is taken over. A file
// this call made is gone again when the call fails.
Status OpenBuildFile(Build& b, std::string_view suffix, bool lock, TempFile& file) {
  const std::string path = b.InFolder(TemporaryName(b.place.base, suffix));
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Made here or there before: only one that was there is looked at.
    bool made = true;
    UniqueFd fd(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
    if (!fd && errno == EEXIST) {
      made = false;
      fd = UniqueFd(::open(path.c_str(), kFlags));
      if (!fd && errno == ENOENT) continue;  // gone meanwhile: make it
    }
    if (!fd) {
      const int error = errno;
      if ((error == EACCES || error == EPERM) && RemoveAbandoned(b.calls, path, lock)) continue;
      return SystemError(b.name, "cannot create a new file beside it", error);
    }
    TempFile candidate;
    if (made) candidate.Adopt(path, UniqueFd(::dup(fd.Get())));
    if (lock) {
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      if (b.calls.FcntlLock(fd.Get(), F_OFD_SETLK, &range) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
          // Another build opened the file just made and holds it: its own.
          candidate.Keep();
          return Status::Busy(b.name + ": another build of this file is running");
        }
        return SystemError(path, "cannot lock", errno);
      }
    }
    // A build that finished just now renamed the file we opened into place;
    // then the name is free again, or another build's.
    struct stat opened, named;
    if (::fstat(fd.Get(), &opened) != 0) return SystemError(path, "cannot examine", errno);
    if (::lstat(path.c_str(), &named) != 0 ||
        !layout::IdentityOf(named).SameFileAs(layout::IdentityOf(opened))) {
      candidate.Keep();  // the name is no longer this file's
      continue;
    }
    if (!made) {
      char head[8];
      const StatusOr<std::size_t> got =
          ReadAll(b.calls, fd.Get(), head, sizeof head, 0, {path, "cannot read"});
      if (!got.ok()) return got.status();
      if (!S_ISREG(opened.st_mode) || !LooksLikeOurs(std::string_view(head, *got))) {
        return InTheWay(b, path);
      }
    }
    // Ours from here on: removed when the build ends, whichever way.
    candidate.Keep();
    file.Adopt(path, std::move(fd));
    if (::ftruncate(file.Fd(), 0) != 0) return b.DataFailure().Failed(errno);
    return WriteAll(b.calls, file.Fd(), kTemporarySignature.data(), kTemporarySignature.size(), 0,
                    b.DataFailure());
  }
  return SystemError(b.name, "cannot create a new file beside it", EAGAIN);
}

bool IsNoName(const std::string& base) { return base.empty() || base == "." || base == ".."; }

Status StartBuild(DemoFile::State& s, Build& b, std::optional<std::uint32_t> plannedRecords) {
  if (IsNoName(PlaceOf(s.name).base)) return Status::RefusedByErrno(EISDIR, s.name);
  StatusOr<std::string> target = ResolveLinks(s.name);
  if (!target.ok()) return target.status();
  b.target = std::move(*target);
  b.place = PlaceOf(b.target);
  if (IsNoName(b.place.base)) return Status::RefusedByErrno(EISDIR, s.name);
  b.folder = OpenFolder(b.place);
  if (!b.folder) return SystemError(s.name, "cannot open its folder", errno);
  const long nameMax = ::fpathconf(b.folder.Get(), _PC_NAME_MAX);
  if (nameMax > 0) b.nameMax = static_cast<std::size_t>(nameMax);
  if (b.place.base.size() > b.nameMax) return Status::RefusedByErrno(ENAMETOOLONG, s.name);
  if (Status e = ExamineTarget(b, s.replaceAnyFile); !e.ok()) return e;
  if (plannedRecords) {
    if (Status e = CheckRoom(b, *plannedRecords); !e.ok()) return e;
  }
  if (Status e = OpenBuildFile(b, kTemporaryDataSuffix, true, b.data); !e.ok()) return e;
  if (Status e = ExamineTargetUnderLock(b, s.replaceAnyFile); !e.ok()) return e;
  if (Status e = OpenBuildFile(b, kTemporaryKeySuffix, false, b.key); !e.ok()) return e;
  // The runs are made anew when a large build needs them; under the build
  // lock no live build has a run file of this name, and one that is not
  // ours stops the build now rather than after its records.
  const std::string runs = b.InFolder(TemporaryName(b.place.base, kTemporaryRunSuffix));
  struct stat st;
  if (!RemoveAbandoned(b.calls, runs, false) && ::lstat(runs.c_str(), &st) == 0) {
    return InTheWay(b, runs);
  }
  // The fingerprint of the data file there, if it is a valid one, read
  // from the file examined; the old file is not held open beyond this.
  if (b.existing) {
    const StatusOr<Header> header = ReadHeader(b.calls, b.target, *b.existing);
    if (header.ok()) b.replaced = header->fingerprint;
    b.existing.reset();
  }
  SweepKeys(b, b.replaced);
  // The header stays unwritten until FinishFile: an unfinished file is
  // never taken for one of ours.
  b.writer.emplace(b.calls, b.data.Fd(), kHeaderSize, b.DataFailure(),
                   ErrorContext{b.name, "cannot save the new file to disk"});
  b.pendingCodes.reserve(kPendingCodesBytes);
  Build* self = &b;
  b.keys.emplace(b.calls, b.KeyFailure(), [self]() -> StatusOr<int> {
    if (Status e = OpenBuildFile(*self, kTemporaryRunSuffix, false, self->run); !e.ok()) return e;
    return self->run.Fd();
  });
  return Status::Ok();
}

// Finish's steps, in their order. Each says its own failure; the build is
// discarded on any of them, and the old file stays until PutDataInPlace.

// The records, then the header: a file begins as one of ours only once it
// is complete.
Status WriteData(Build& b) {
  if (Status e = b.writer->Flush(); !e.ok()) return e;
  const auto header = EncodeHeader(b.header);
  return WriteAll(b.calls, b.data.Fd(), header.data(), header.size(), 0, b.DataFailure());
}

// The key from the entries gathered. Running out of memory is said with
// the code alone here: the file object words it once the build is gone.
Status WriteKey(Build& b) {
  try {
    return b.keys->WriteTo(b.key.Fd(), b.header);
  } catch (const std::bad_alloc&) {
    return Status::NoMemory(std::string());
  }
}

Status MakeKeyDurable(Build& b) {
  if (b.calls.Fdatasync(b.key.Fd()) != 0) return b.KeyFailure().Failed(errno);
  return Status::Ok();
}

// The key first under its own name: the data file's rename is the one step
// that switches the new build in.
Status PutKeyInPlace(Build& b) {
  return b.key.RenameTo(b.calls,
                        b.InFolder(KeyFileName(b.place.base, b.header.fingerprint, b.nameMax)),
                        {b.name, "cannot put the new key in place"});
}

// The switch. If the rename fails, the new key goes with the build, unless
// it is the old file's own: the same records make the same key under the
// same name.
Status PutDataInPlace(Build& b) {
  Status renamed = b.data.RenameTo(b.calls, b.target, {b.name, "cannot put the new file in place"});
  if (renamed.ok() || b.replaced == b.header.fingerprint) b.key.Keep();
  return renamed;
}

// The key of the file the build replaces, when there is one of ours that
// is not also the new file's: the key of no file once the switch is made.
std::optional<std::string> OldKey(Build& b) {
  if (!b.replaced || *b.replaced == b.header.fingerprint) return std::nullopt;
  const std::string entry = KeyFileName(b.place.base, *b.replaced, b.nameMax);
  if (!IsKeyOfOurs(b.calls, b.folder.Get(), entry.c_str(), *b.replaced)) return std::nullopt;
  return b.InFolder(entry);
}

// After the switch: the old key goes, and a key that cannot be removed is said.
Status RemoveOldKey(Build& b, const std::string& oldKey) {
  if (b.calls.Unlink(oldKey.c_str()) == 0 || errno == ENOENT) return Status::Ok();
  return SystemError(b.name, "is in place, but its old key " + PlaceOf(oldKey).base + " cannot be removed",
                     errno);
}

// The folder, so that both new names survive a crash.
Status SaveFolder(Build& b) {
  if (b.calls.Fsync(b.folder.Get()) != 0) {
    return SystemError(b.name, "is in place, but its folder cannot be saved to disk", errno);
  }
  return Status::Ok();
}

}  // namespace
}  // namespace datafile

using namespace datafile;

namespace {

void Create(DemoFile::State& s, std::optional<std::uint32_t> plannedRecords) {
  s.Close();  // also: no new file in place yet
  std::unique_ptr<Build, BuildDeleter> build(new Build(*s.system, s.name));
  if (Status e = StartBuild(s, *build, plannedRecords); !e.ok()) return s.FailBuild(std::move(e));
  s.build = std::move(build);
  s.Succeed();
}

void Add(DemoFile& file, DemoFile::State& s) {
  if (s.buildFailed) return;
  if (!s.build) return s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
  Build& b = *s.build;
  if (b.header.records == UINT32_MAX)
    return s.FailBuild(Status::Refused(EOVERFLOW, s.name + ": holds the most records a file can"));
  if (Status e = b.writer->Append(&file.DEM, sizeof file.DEM); !e.ok()) {
    return s.FailBuild(std::move(e));
  }
  if (Status e = b.keys->Add(file.DEM.CODE, b.header.records + 1); !e.ok()) {
    if (e.IsNoMemory()) return s.FailForMemory(true);
    return s.FailBuild(std::move(e));
  }
  // The fingerprint: the codes in record order, all the key depends on.
  b.pendingCodes.append(file.DEM.CODE, sizeof file.DEM.CODE);
  if (b.pendingCodes.size() >= kPendingCodesBytes) b.FoldPendingCodes();
  ++b.header.records;
  s.Succeed();
}

// The records of `count` runs made on threads, added in their order: the
// bytes written from the runs themselves, their sorted entries merged into
// the key, the CRCs of their codes joined into the fingerprint.
bool AddMade(DemoFile::State& s, std::uint32_t count, unsigned threads, const FillRun& fill,
             const RecordAdded& added) {
  if (s.buildFailed) return false;
  if (!s.build) {
    s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
    return false;
  }
  Build& b = *s.build;
  if (count > UINT32_MAX - b.header.records) {
    s.FailBuild(Status::Refused(EOVERFLOW, s.name + ": holds the most records a file can"));
    return false;
  }
  b.FoldPendingCodes();
  RunMaker maker(b.header.records + 1, count, threads, fill);
  // Every way out waits for the writer to be done with the runs first.
  const auto fail = [&](Status e) {
    (void)b.writer->Flush();
    if (e.IsNoMemory()) {
      s.FailForMemory(true);
    } else {
      s.FailBuild(std::move(e));
    }
    return false;
  };
  try {
    while (const RunMaker::Run* run = maker.Next()) {
      // A copy: once the writer has the run, its slot may take another.
      const RecordRun records = run->records;
      if (Status e = b.keys->AddSortedRun(run->entries, records.count); !e.ok()) {
        maker.Release(*run);
        return fail(std::move(e));
      }
      b.header.fingerprint = Crc32Combine(b.header.fingerprint, run->codesCrc,
                                          records.count * layout::kCodeWidth);
      if (Status e = b.writer->AppendBlock(reinterpret_cast<const unsigned char*>(records.records),
                                           records.count * sizeof(DemRecord), maker,
                                           records.index);
          !e.ok()) {
        return fail(std::move(e));
      }
      for (std::size_t i = 0; i < records.count; ++i) {
        ++b.header.records;
        if (!added(b.header.records)) {
          (void)b.writer->Flush();
          s.Close();  // as CloseFile: the unfinished build goes
          s.Succeed();
          return false;
        }
      }
    }
  } catch (...) {
    // Out of memory, or from `added`: the runs stay until the writer is
    // done with them.
    (void)b.writer->Flush();
    throw;
  }
  // The runs' memory goes with the maker: the writer is done with it first.
  if (Status e = b.writer->Flush(); !e.ok()) return fail(std::move(e));
  s.Succeed();
  return true;
}

void Finish(DemoFile::State& s) {
  if (s.buildFailed) return;
  if (!s.build) return s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
  Build& b = *s.build;
  b.FoldPendingCodes();
  if (Status e = WriteData(b); !e.ok()) return s.FailBuild(std::move(e));
  // The key is written while the data file is made durable; a failure of
  // the data file is still the one said. A failed fdatasync is never
  // retried: the kernel may have dropped the pages it could not write, so
  // a second call could succeed over lost data.
  b.writer->StartSync();
  Status key = WriteKey(b);
  if (Status e = b.writer->WaitSync(); !e.ok()) return s.FailBuild(std::move(e));
  if (key.IsNoMemory()) return s.FailForMemory(true);
  if (!key.ok()) return s.FailBuild(std::move(key));
  if (Status e = MakeKeyDurable(b); !e.ok()) return s.FailBuild(std::move(e));
  // Readers may open the new file the moment it has the name: from here on
  // the build lock is a read lock (a second build still cannot take it).
  if (Status e = HoldForReading(s.name, b.data.Fd()); !e.ok()) return s.FailBuild(std::move(e));
  // Armed before the renames: an interrupt at any moment from here on
  // leaves one data file and its own key, the old pair or the new one.
  struct stat own;
  if (::fstat(b.data.Fd(), &own) != 0) return s.FailBuild(SystemError(s.name, "cannot examine", errno));
  const Switch on{b.target, own.st_dev, own.st_ino};
  const bool sameKey = b.replaced == b.header.fingerprint;
  const std::string newKey = b.InFolder(KeyFileName(b.place.base, b.header.fingerprint, b.nameMax));
  std::optional<SwitchDependentFile> newKeyUnlessSwitched;
  if (!sameKey) newKeyUnlessSwitched.emplace(newKey, SwitchDependentFile::RemovedIf::kNotSwitched, on);
  const std::optional<std::string> oldKey = OldKey(b);
  std::optional<SwitchDependentFile> oldKeyIfSwitched;
  if (oldKey) oldKeyIfSwitched.emplace(*oldKey, SwitchDependentFile::RemovedIf::kSwitched, on);
  if (Status e = PutKeyInPlace(b); !e.ok()) return s.FailBuild(std::move(e));
  if (Status e = PutDataInPlace(b); !e.ok()) return s.FailBuild(std::move(e));
  s.newFileInPlace = true;
  UniqueFd data = b.data.Keep();
  const Header built = b.header;
  // The steps after the switch: each failure is said, the first one wins.
  Status after = oldKey ? RemoveOldKey(b, *oldKey) : Status::Ok();
  try {
    // The old key that could not be removed stays as said.
    SweepKeys(b, built.fingerprint, after.ok() ? std::nullopt : b.replaced);
  } catch (const std::bad_alloc&) {
    // Only a key of a replaced file stays; the next build sweeps it.
  }
  Status saved = SaveFolder(b);
  if (after.ok()) after = std::move(saved);
  s.build.reset();  // removes the key's runs
  if (!after.ok()) {
    s.buildFailed = true;
    return s.Fail(std::move(after));
  }
  s.data = std::move(data);
  s.records = built.records;
  s.Succeed();
}

}  // namespace

StatusOr<Room> RoomFor(const std::string& fileName, std::uint32_t records) {
  const StatusOr<std::string> target = ResolveLinks(fileName);
  if (!target.ok()) return target.status();
  const Place place = PlaceOf(*target);
  const UniqueFd folder = OpenFolder(place);
  if (!folder) return SystemError(fileName, "cannot open its folder", errno);
  return MeasureRoom(folder.Get(), place.folder, records);
}

const Status& CreateFile(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  Guarded(s, true, [&] { Create(s, std::nullopt); });
  return s.status;
}

const Status& CreateFile(DemoFile& file, std::uint32_t records) {
  DemoFile::State& s = StateOf(file);
  Guarded(s, true, [&] { Create(s, records); });
  return s.status;
}

const Status& AddRecord(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  Guarded(s, true, [&] { Add(file, s); });
  return s.status;
}

Status AddRecords(DemoFile& file, std::uint32_t count, unsigned threads, const FillRun& fill,
                  const RecordAdded& added) {
  DemoFile::State& s = StateOf(file);
  bool all = false;
  Guarded(s, true, [&] { all = AddMade(s, count, threads, fill, added); });
  if (all || !s.status.ok()) return s.status;
  return Status::Cancelled(s.name + ": the build was stopped; nothing was replaced");
}

std::size_t AddRecordsMemory(unsigned threads) { return RunMaker::MemoryFor(threads); }

const Status& FinishFile(DemoFile& file) {
  DemoFile::State& s = StateOf(file);
  Guarded(s, true, [&] { Finish(s); });
  return s.status;
}

}  // namespace fleetscan::rt
