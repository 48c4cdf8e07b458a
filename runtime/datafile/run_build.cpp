// Running a build: records added one by one or made in runs on threads,
// the key gathered beside them, and FinishFile's steps that make both
// durable and switch the new file in.
#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <optional>

#include "runtime/datafile/build.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/file_state.h"
#include "runtime/datafile/run_maker.h"

namespace fleetscan::rt {
namespace datafile {
namespace {

// Finish's steps, in their order. Each says its own failure; the build is
// discarded on any of them, and the old file stays until PutDataInPlace.

// The records, then the header: a file begins as one of ours only once it
// is complete.
Status WriteData(Build& b) {
  if (Status e = b.writer->Flush(); !e.ok()) return e;
  const auto header = EncodeDriverHeader(b.header);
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
  return b.key.RenameTo(b.calls, b.NewKeyPath(), {b.name, "cannot put the new key in place"});
}

// The switch. If the rename fails, the new key goes with the build, unless
// it is the old file's own: the same records make the same key under the
// same name.
Status PutDataInPlace(Build& b) {
  Status renamed = b.data.RenameTo(b.calls, b.target, {b.name, "cannot put the new file in place"});
  if (renamed.ok() || b.SameKeyAsReplaced()) b.key.Keep();
  return renamed;
}

// The key of the file the build replaces, when there is one of ours that
// is not also the new file's: the key of no file once the switch is made.
std::optional<std::string> OldKey(Build& b) {
  if (!b.replaced || b.SameKeyAsReplaced()) return std::nullopt;
  const std::string entry = KeyFileName(b.place.base, *b.replaced, b.nameMax);
  if (!IsKeyOfOurs(b.calls, b.folder.Get(), entry.c_str(), *b.replaced)) return std::nullopt;
  return b.InFolder(entry);
}

// After the switch: the old key goes, and a key that cannot be removed is said.
Status RemoveOldKey(Build& b, const std::string& oldKey) {
  if (b.calls.Unlink(oldKey.c_str()) == 0 || errno == ENOENT) return Status::Ok();
  return Status::FromErrno(errno, b.name, "is in place, but its old key " + PlaceOf(oldKey).base + " cannot be removed");
}

// The folder, so that both new names survive a crash.
Status SaveFolder(Build& b) {
  if (b.calls.Fsync(b.folder.Get()) != 0) {
    return Status::FromErrno(errno, b.name, "is in place, but its folder cannot be saved to disk");
  }
  return Status::Ok();
}

}  // namespace
}  // namespace datafile

using namespace datafile;

namespace {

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

// The data file and its key, complete and durable under their temporary
// names. The key is written while the data file is made durable; a failure
// of the data file is still the one said. A failed fdatasync is never
// retried: the kernel may have dropped the pages it could not write, so a
// second call could succeed over lost data.
Status MakeDurable(Build& b) {
  b.FoldPendingCodes();
  if (Status e = WriteData(b); !e.ok()) return e;
  b.writer->StartSync();
  Status key = WriteKey(b);
  if (Status e = b.writer->WaitSync(); !e.ok()) return e;
  if (!key.ok()) return key;
  return MakeKeyDurable(b);
}

// The key's rename, then the data file's. Armed before them: an interrupt
// at any moment leaves one data file and its own key, the old pair or the
// new one. Readers may open the new file the moment it has the name: from
// here on the build lock is a read lock (a second build still cannot take
// it). `oldKey` is the key that the switch leaves to no file.
Status SwitchIn(Build& b, const std::optional<std::string>& oldKey) {
  if (Status e = HoldForReading(b.name, b.data.Fd()); !e.ok()) return e;
  struct stat own;
  if (::fstat(b.data.Fd(), &own) != 0) return Status::FromErrno(errno, b.name, "cannot examine");
  const Switch on{b.target, own.st_dev, own.st_ino};
  std::optional<SwitchDependentFile> newKeyUnlessSwitched, oldKeyIfSwitched;
  if (!b.SameKeyAsReplaced()) {
    newKeyUnlessSwitched.emplace(b.NewKeyPath(), SwitchDependentFile::RemovedIf::kNotSwitched, on);
  }
  if (oldKey) oldKeyIfSwitched.emplace(*oldKey, SwitchDependentFile::RemovedIf::kSwitched, on);
  if (Status e = PutKeyInPlace(b); !e.ok()) return e;
  return PutDataInPlace(b);
}

// The steps after the switch: each failure is said, the first one wins.
Status AfterSwitch(Build& b, const std::optional<std::string>& oldKey) {
  Status after = oldKey ? RemoveOldKey(b, *oldKey) : Status::Ok();
  try {
    // An old key that could not be removed stays as said.
    SweepKeys(b, b.header.fingerprint, after.ok() ? std::nullopt : b.replaced);
  } catch (const std::bad_alloc&) {
    // Only a key of a replaced file stays; the next build sweeps it.
  }
  Status saved = SaveFolder(b);
  return after.ok() ? saved : after;
}

void Finish(DemoFile::State& s) {
  if (s.buildFailed) return;
  if (!s.build) return s.Fail(Status::InvalidArgument(s.name + ": no build in progress", EBADF));
  Build& b = *s.build;
  if (Status e = MakeDurable(b); !e.ok()) {
    return e.IsNoMemory() ? s.FailForMemory(true) : s.FailBuild(std::move(e));
  }
  const std::optional<std::string> oldKey = OldKey(b);
  if (Status e = SwitchIn(b, oldKey); !e.ok()) return s.FailBuild(std::move(e));
  s.newFileInPlace = true;
  UniqueFd data = b.data.Keep();
  const Header built = b.header;
  Status after = AfterSwitch(b, oldKey);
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
