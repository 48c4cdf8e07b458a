// Placing a build: the links followed to the file it replaces, what is
// there checked, the room measured, the build lock taken, the files of its
// own beside the target made or taken over, and the keys of files replaced
// before swept.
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
#include <optional>

#include "layout/file_identity.h"
#include "runtime/core/sizes.h"
#include "runtime/datafile/build.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"

namespace fleetscan::rt {
namespace datafile {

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
    return Status::FromErrno(refusal, name, link ? "cannot follow the link" : "cannot examine");
  }
  std::string target = name;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Status::FromErrno(errno, name, "cannot examine");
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
    if (size < 0) return Status::FromErrno(errno, name, "cannot examine");
    if (static_cast<std::size_t>(size) == sizeof link) {
      return Status::FromErrno(ENAMETOOLONG, name, "cannot examine");
    }
    std::string to(link, static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    if (!to.starts_with('/') && slash != std::string::npos) {
      to = target.substr(0, slash + 1) + to;
    }
    target = std::move(to);
  }
  return Status::FromErrno(ELOOP, name, "cannot examine");
}

// Up to 8 first bytes of the file open on `path`, or "?" when they cannot
// be read.
std::string Head(SystemCalls& system, const std::string& path, int fd) {
  char head[8];
  const StatusOr<std::size_t> got = ReadAll(system, fd, head, sizeof head, 0, {path, "cannot read"});
  if (!got.ok()) return "?";
  return std::string(head, *got);
}

// Opens what is at the target, once, and checks that it may be replaced:
// nothing, or a regular file that begins as a data file of ours does
// (complete or damaged), or any regular file when the caller says so.
// Failures are said of the name the caller gave, whatever a link led to.
Status ExamineTarget(Build& b, bool replaceAnyFile) {
  b.existing.reset();
  b.existingIdentity.reset();
  ExaminedFile file;
  file.fd = UniqueFd(::open(b.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int error = file.fd ? 0 : errno;
  if (!file.fd) {
    if (error == ENOENT) return Status::Ok();
    // Not to be read: what it is, from its name alone.
    if (::stat(b.target.c_str(), &file.st) != 0) return Status::FromErrno(error, b.name, "cannot examine");
  } else if (::fstat(file.fd.Get(), &file.st) != 0) {
    return Status::FromErrno(errno, b.name, "cannot examine");
  }
  if (S_ISDIR(file.st.st_mode)) return Status::RefusedByErrno(EISDIR, b.name);
  if (!S_ISREG(file.st.st_mode)) return NotRegular(b.name);
  b.existingIdentity = layout::IdentityOf(file.st);
  if (!file.fd) {
    if (replaceAnyFile) return Status::Ok();
    return Status::FromErrno(error, b.name, "cannot examine");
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
    return Status::FromErrno(errno, b.name, "cannot examine");
  }
  if (now == b.existingIdentity) return Status::Ok();
  return ExamineTarget(b, replaceAnyFile);
}

// The room a build of `records` takes, and the room in `folder`, open on
// `folderName`: the one measure of CreateFile and RoomFor.
StatusOr<Room> MeasureRoom(int folder, const std::string& folderName, std::uint32_t records) {
  struct statvfs fs;
  if (::fstatvfs(folder, &fs) != 0) {
    return Status::FromErrno(errno, folderName, "cannot read the free space");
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
      return Status::FromErrno(error, b.name, "cannot create a new file beside it");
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
        return Status::FromErrno(errno, path, "cannot lock");
      }
    }
    // A build that finished just now renamed the file we opened into place;
    // then the name is free again, or another build's.
    struct stat opened, named;
    if (::fstat(fd.Get(), &opened) != 0) return Status::FromErrno(errno, path, "cannot examine");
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
  return Status::FromErrno(EAGAIN, b.name, "cannot create a new file beside it");
}

bool IsNoName(const std::string& base) { return base.empty() || base == "." || base == ".."; }

}  // namespace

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

void SweepKeys(Build& b, std::optional<std::uint32_t> keep, std::optional<std::uint32_t> alsoKeep) {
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

Status StartBuild(DemoFile::State& s, Build& b, std::optional<std::uint32_t> plannedRecords) {
  if (IsNoName(PlaceOf(s.name).base)) return Status::RefusedByErrno(EISDIR, s.name);
  StatusOr<std::string> target = ResolveLinks(s.name);
  if (!target.ok()) return target.status();
  b.target = std::move(*target);
  b.place = PlaceOf(b.target);
  if (IsNoName(b.place.base)) return Status::RefusedByErrno(EISDIR, s.name);
  b.folder = OpenFolder(b.place);
  if (!b.folder) return Status::FromErrno(errno, s.name, "cannot open its folder");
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
  b.writer.emplace(b.calls, b.data.Fd(), kDriverHeaderSize, b.DataFailure(),
                   ErrorContext{b.name, "cannot save the new file to disk"});
  b.pendingCodes.reserve(kPendingCodesBytes);
  Build* self = &b;
  b.keys.emplace(b.calls, b.KeyFailure(), [self]() -> StatusOr<int> {
    if (Status e = OpenBuildFile(*self, kTemporaryRunSuffix, false, self->run); !e.ok()) return e;
    return self->run.Fd();
  });
  return Status::Ok();
}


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

}  // namespace

StatusOr<Room> RoomFor(const std::string& fileName, std::uint32_t records) {
  const StatusOr<std::string> target = ResolveLinks(fileName);
  if (!target.ok()) return target.status();
  const Place place = PlaceOf(*target);
  const UniqueFd folder = OpenFolder(place);
  if (!folder) return Status::FromErrno(errno, fileName, "cannot open its folder");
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

}  // namespace fleetscan::rt
