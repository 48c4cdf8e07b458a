#include "runtime/datafile/datafile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/datafile/format.h"
#include "runtime/datafile/io.h"
#include "runtime/datafile/signals.h"
#include "layout/layout.h"
#include "layout/little_endian.h"
#include "tests/support/demo_files.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/whole_files.h"

namespace fleetscan::rt {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Record i of a test file: few codes, so the key has duplicates.
DemRecord MakeRecord(int i) {
  return testsupport::MakeDemRecord({std::string(1, static_cast<char>('A' + i % 3)) + "BC",
                                     "Name " + std::to_string(i),
                                     std::to_string(1000 + i) + "-" + std::to_string(9999 - i),
                                     "Product number " + std::to_string(i)});
}

std::string Bytes(const DemRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
  return static_cast<std::uint32_t>(layout::LoadLittleEndian(
      reinterpret_cast<const unsigned char*>(bytes.data()) + at, static_cast<std::size_t>(width)));
}

// The creator's steps up to FinishFile: CloseFile, CreateFile, OpenFile,
// AddRecord each, FinishFile. The caller looks at the outcome.
void TryBuild(DemoFile& file, int records, int firstRecord = 1) {
  CloseFile(file);
  CreateFile(file);
  OpenFile(file, kReadWriteDenyWrite);
  for (int i = 0; i < records; ++i) {
    file.DEM = MakeRecord(firstRecord + i);
    AddRecord(file);
  }
  FinishFile(file);
}

// A build that must succeed, closed afterwards.
void BuildFile(const std::string& name, int records, int firstRecord = 1,
               DemoFileOptions options = {}) {
  DemoFile file(name, options);
  TryBuild(file, records, firstRecord);
  ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
  CloseFile(file);
}

// A failure of the system: its code, the file's name and the system's reason.
void ExpectSystemFailure(const DemoFile& file, int code, const std::string& name) {
  EXPECT_EQ(LastError(file), code) << LastErrorText(file);
  EXPECT_NE(LastErrorText(file).find(name), std::string::npos) << LastErrorText(file);
  EXPECT_NE(LastErrorText(file).find(std::strerror(code)), std::string::npos)
      << LastErrorText(file);
}

// After a failure, the build's further calls do nothing and keep the error.
void ExpectBuildStaysFailed(DemoFile& file, int code) {
  const std::string text = LastErrorText(file);
  EXPECT_EQ(LastError(file), code) << text;
  file.DEM = MakeRecord(1);
  AddRecord(file);
  FinishFile(file);
  EXPECT_EQ(LastError(file), code);
  EXPECT_EQ(LastErrorText(file), text);
}

class DataFileTest : public ::testing::Test {
 protected:
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
      names.insert(entry.path().filename());
    }
    return names;
  }
  // The first key in `folder`, by name; empty when there is none.
  static std::string KeyPathIn(const fs::path& folder) {
    std::set<fs::path> keys;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".key") keys.insert(entry.path());
    }
    return keys.empty() ? std::string() : keys.begin()->string();
  }
  std::string KeyPath() const { return KeyPathIn(folder_.Path()); }

  // The wait status of a child that calls `prepare`, then builds name_
  // until `signal` reaches it mid-build: record by record, or `inRuns` on
  // every core with the threads of AddRecords.
  int StatusOfABuildEndedBy(int signal, void (*prepare)(), bool inRuns = false) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      prepare();
      DemoFile file(name_);
      CreateFile(file);
      constexpr std::uint32_t kPastTheFirstFlush = 20000;
      if (inRuns) {
        const auto fill = [](const RecordRun& run) {
          for (std::size_t i = 0; i < run.count; ++i) run.records[i] = MakeRecord(static_cast<int>(run.first + i));
        };
        (void)AddRecords(file, UINT32_MAX - 1, 0, fill, [&](std::uint32_t number) {
          if (number == kPastTheFirstFlush && ::write(ready[1], "x", 1) != 1) ::_exit(1);
          return true;
        });
        ::_exit(1);  // not reached: the signal comes first
      }
      for (std::uint32_t i = 0; i < kPastTheFirstFlush; ++i) AddRecord(file);
      if (::write(ready[1], "x", 1) != 1) ::_exit(1);
      for (;;) AddRecord(file);
    }
    ::close(ready[1]);
    char byte;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::kill(child, started ? signal : SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !started) return -1;
    return status;
  }

  testsupport::TemporaryFolder folder_{"datafile_test"};
  std::string name_ = folder_.PathOf("DEMOFILE.DAT");
};

TEST_F(DataFileTest, SearchStepsReadBackEveryRecordInOrder) {
  BuildFile(name_, 5);
  DemoFile file(name_);
  CloseFile(file);
  OpenFile(file, kReadWriteDenyWrite);
  ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
  EXPECT_EQ(LastErrorText(file), "");
  ASSERT_EQ(RecordCount(file), 5u);
  EXPECT_EQ(CurrentRecordNumber(file), 0u);
  for (std::uint32_t k : {3u, 1u, 5u, 2u, 4u}) {
    GetRecordByNumber(file, k);
    ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
    EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(static_cast<int>(k))));
    EXPECT_EQ(CurrentRecordNumber(file), k);
  }
}

TEST_F(DataFileTest, FinishedBuildIsOpenForReading) {
  DemoFile file(name_);
  CreateFile(file);
  OpenFile(file, kReadWriteDenyWrite);
  for (int i = 1; i <= 3; ++i) {
    file.DEM = MakeRecord(i);
    AddRecord(file);
    EXPECT_EQ(RecordCount(file), static_cast<std::uint32_t>(i));
  }
  FinishFile(file);
  ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
  EXPECT_TRUE(NewFileInPlace(file));
  EXPECT_EQ(RecordCount(file), 3u);
  GetRecordByNumber(file, 2);
  EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
  EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(2)));
}

// What the scan relies on: R and D in the header, record k at D + 5 + (k-1) * R,
// and nothing after the last record.
TEST_F(DataFileTest, LayoutIsTheOneTheScanReads) {
  for (int records : {0, 1, 7}) {
    SCOPED_TRACE(records);
    BuildFile(name_, records);
    const std::string bytes = ReadWholeFile(name_);
    const std::uint32_t slot = LittleEndian(bytes, layout::kSlotLengthOffset, 2);
    const std::uint32_t data = LittleEndian(bytes, layout::kDataOffsetOffset, 2);
    EXPECT_EQ(slot, layout::kRecordLength);
    EXPECT_LE(data, layout::kMaxDataOffset);
    EXPECT_EQ(bytes.size(), layout::RecordOffset(data, slot, records + 1));
    for (int k = 1; k <= records; ++k) {
      EXPECT_EQ(bytes.substr(layout::RecordOffset(data, slot, k), layout::kRecordLength),
                Bytes(MakeRecord(k)));
    }
  }
}

TEST_F(DataFileTest, CreatingAgainDiscardsTheOldRecords) {
  BuildFile(name_, 5);
  BuildFile(name_, 2, 100);
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  ASSERT_EQ(RecordCount(file), 2u);
  GetRecordByNumber(file, 1);
  EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(100)));
  // The data file and its key, and nothing else: no lock file stays.
  EXPECT_EQ(Entries(), (std::set<std::string>{"DEMOFILE.DAT", fs::path(KeyPath()).filename()}));
}

TEST_F(DataFileTest, TheSameRecordsMakeTheSameFileAndKey) {
  const std::string again = folder_.PathOf("again");
  fs::create_directory(again);
  BuildFile(name_, 20);
  BuildFile(again + "/DEMOFILE.DAT", 20);
  EXPECT_EQ(ReadWholeFile(name_), ReadWholeFile(again + "/DEMOFILE.DAT"));
  const std::string key = fs::path(KeyPath()).filename();
  EXPECT_EQ(ReadWholeFile(KeyPath()), ReadWholeFile(again + "/" + key));
}

TEST_F(DataFileTest, KeyListsEveryRecordByCodeWithDuplicates) {
  const int records = 10;
  BuildFile(name_, records);
  const std::string key = ReadWholeFile(KeyPath());
  const std::size_t header = 18;
  ASSERT_EQ(key.size(), header + 8 * records + 4);
  std::vector<std::pair<std::string, std::uint32_t>> entries, expected;
  for (int i = 0; i < records; ++i) {
    entries.emplace_back(key.substr(header + 8 * i, 4), LittleEndian(key, header + 8 * i + 4, 4));
    expected.emplace_back(Bytes(MakeRecord(i + 1)).substr(0, 4), i + 1);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
}

TEST_F(DataFileTest, FetchOutsideTheRecordsSetsTheError) {
  BuildFile(name_, 3);
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  GetRecordByNumber(file, 2);
  for (std::uint32_t k : {0u, 4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(k);
    GetRecordByNumber(file, k);
    EXPECT_NE(LastError(file), 0);
    EXPECT_NE(LastErrorText(file).find(name_), std::string::npos);
    EXPECT_EQ(CurrentRecordNumber(file), 2u);
    EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(2)));
  }
  GetRecordByNumber(file, 3);
  EXPECT_EQ(LastError(file), 0);
  DemoFile closed(name_);
  GetRecordByNumber(closed, 1);
  EXPECT_NE(LastError(closed), 0);
}

TEST_F(DataFileTest, OpenRefusesWhatIsNotOneOfOurFiles) {
  using Category = Status::Category;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    int error;
    Category category;
    unsigned mode = kReadWriteDenyWrite;
  };
  const auto edit = [](std::function<void(std::string&)> change) {
    return [change](const std::string& path) {
      std::string bytes = ReadWholeFile(path);
      change(bytes);
      WriteWholeFile(path, bytes);
    };
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string&) {}, ENOENT, Category::kNotFound},
      {"empty", [](const std::string& p) { WriteWholeFile(p, ""); }, EINVAL, Category::kCorrupt},
      {"text", [](const std::string& p) { WriteWholeFile(p, std::string(500, 'x')); }, EINVAL,
       Category::kCorrupt},
      {"header byte changed", edit([](std::string& b) { b[10] ^= 1; }), EINVAL, Category::kCorrupt},
      {"truncated", edit([](std::string& b) { b.pop_back(); }), EINVAL, Category::kCorrupt},
      {"extended", edit([](std::string& b) { b.push_back(' '); }), EINVAL, Category::kCorrupt},
      {"directory",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       EISDIR, Category::kRefused},
      {"fifo",
       [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       EINVAL, Category::kRefused},
      {"other access mode", [](const std::string&) {}, EINVAL, Category::kInvalidArgument, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(name_);
    if (c.error != ENOENT) BuildFile(name_, 3);
    c.make(name_);
    DemoFile file(name_);
    OpenFile(file, c.mode);
    EXPECT_EQ(LastError(file), c.error) << LastErrorText(file);
    EXPECT_EQ(LastStatus(file).category(), c.category) << LastStatus(file).ToString();
    EXPECT_EQ(LastStatus(file).message(), LastErrorText(file));
    EXPECT_NE(LastErrorText(file).find(name_), std::string::npos) << LastErrorText(file);
    EXPECT_EQ(RecordCount(file), 0u);
    GetRecordByNumber(file, 1);
    EXPECT_NE(LastError(file), 0);
  }
  DemoFile device("/dev/null");
  OpenFile(device, kReadWriteDenyWrite);
  EXPECT_EQ(LastError(device), EINVAL) << LastErrorText(device);
}

// The records need no key: a key that is missing, damaged or another
// file's never keeps them from being read.
TEST_F(DataFileTest, OpenReadsTheRecordsWhateverBecameOfTheKey) {
  BuildFile(name_, 4);
  const std::string otherFolder = folder_.PathOf("other");
  fs::create_directory(otherFolder);
  BuildFile(otherFolder + "/DEMOFILE.DAT", 4, 11);  // other codes
  const std::string otherKey = [&] {
    for (const auto& e : fs::directory_iterator(otherFolder)) {
      if (e.path().extension() == ".key") return ReadWholeFile(e.path());
    }
    return std::string();
  }();
  const std::string key = KeyPath();
  const std::string original = ReadWholeFile(key);
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { fs::remove(key); }},
      {"entry changed",
       [&] {
         std::string b = original;
         b[30] ^= 0x20;
         WriteWholeFile(key, b);
       }},
      {"cut short", [&] { WriteWholeFile(key, original.substr(0, original.size() - 8)); }},
      {"another build's", [&] { WriteWholeFile(key, otherKey); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(key, original);
    c.spoil();
    DemoFile file(name_);
    OpenFile(file, kReadWriteDenyWrite);
    ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
    ASSERT_EQ(RecordCount(file), 4u);
    GetRecordByNumber(file, 4);
    EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(4)));
  }
  WriteWholeFile(key, original);
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
}

// Read, never mapped: a file cut short under an open object gives an error,
// not a crash.
TEST_F(DataFileTest, FileTruncatedWhileOpenGivesAnErrorNotACrash) {
  BuildFile(name_, 5);
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  ASSERT_EQ(::truncate(name_.c_str(), static_cast<off_t>(layout::RecordOffset(35, 69, 3))), 0);
  GetRecordByNumber(file, 4);
  EXPECT_EQ(LastError(file), EIO) << LastErrorText(file);
  GetRecordByNumber(file, 2);
  EXPECT_EQ(LastError(file), 0);
  EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(2)));
}

std::set<int> OpenDescriptors() {
  std::set<int> listed, open;
  for (const auto& e : fs::directory_iterator("/proc/self/fd"))
    listed.insert(std::stoi(e.path().filename()));
  // Leaves out the listing's own descriptor, closed by now.
  for (int fd : listed) {
    if (::fcntl(fd, F_GETFD) >= 0) open.insert(fd);
  }
  return open;
}

TEST_F(DataFileTest, EveryDescriptorIsCloseOnExec) {
  BuildFile(name_, 2);
  const std::set<int> before = OpenDescriptors();
  DemoFile reader(name_);
  OpenFile(reader, kReadWriteDenyWrite);
  DemoFile builder(name_);
  CreateFile(builder);
  for (DemoFile* f : {&reader, &builder}) ASSERT_EQ(LastError(*f), 0) << LastErrorText(*f);
  std::set<int> added;
  for (int fd : OpenDescriptors()) {
    if (!before.count(fd)) added.insert(fd);
  }
  EXPECT_GE(added.size(), 4u);  // the open file; the build's lock, file and key
  for (int fd : added) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
}

TEST_F(DataFileTest, OpenFileLetsTheScanReadAndABuildReplace) {
  BuildFile(name_, 3);
  DemoFile search(name_);
  OpenFile(search, kReadWriteDenyWrite);
  ASSERT_EQ(LastError(search), 0) << LastErrorText(search);

  // Writing in place is held off: another descriptor cannot lock for writing.
  datafile::UniqueFd other(::open(name_.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other.Get(), F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_RDLCK);

  // SCANFILE's own plain open and read.
  datafile::UniqueFd scan(::open(name_.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(scan);
  char header[layout::kHeaderSize];
  EXPECT_EQ(::read(scan.Get(), header, sizeof header), static_cast<ssize_t>(sizeof header));

  BuildFile(name_, 6, 50);
  EXPECT_EQ(RecordCount(search), 3u);
  GetRecordByNumber(search, 3);
  EXPECT_EQ(LastError(search), 0);
  EXPECT_EQ(Bytes(search.DEM), Bytes(MakeRecord(3)));

  CloseFile(search);
  OpenFile(search, kReadWriteDenyWrite);
  EXPECT_EQ(RecordCount(search), 6u);
}

TEST_F(DataFileTest, SecondBuildOfTheSameFileIsRefused) {
  DemoFile first(name_);
  CreateFile(first);
  DemoFile second(name_);
  CreateFile(second);
  ExpectBuildStaysFailed(second, EBUSY);
  EXPECT_NE(LastErrorText(second).find(name_), std::string::npos);

  first.DEM = MakeRecord(1);
  AddRecord(first);
  FinishFile(first);
  EXPECT_EQ(LastError(first), 0) << LastErrorText(first);
  CreateFile(second);
  EXPECT_EQ(LastError(second), 0) << LastErrorText(second);
}

TEST_F(DataFileTest, UnfinishedBuildKeepsTheOldFileAndLeavesNothing) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy);
    auto file = std::make_unique<DemoFile>(name_);
    CreateFile(*file);
    for (int i = 0; i < 5; ++i) AddRecord(*file);
    if (destroy)
      file.reset();
    else
      CloseFile(*file);
    EXPECT_EQ(ReadWholeFile(name_), old);
    EXPECT_EQ(Entries(), entries);
  }
}

TEST_F(DataFileTest, KilledBuildKeepsTheOldFileAndIsSweptNextTime) {
  BuildFile(name_, 3);
  // Files that only look like a build's leftovers stay.
  for (const char* bystander : {"DEMOFILE.DAT.~backup1", "DEMOFILE.DATA.~abc123",
                                "OTHER.DAT.~abc123", "DEMOFILE.DAT.0123456g.key"}) {
    WriteWholeFile(folder_.PathOf(bystander), "x");
  }
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DemoFile file(name_);
    CreateFile(file);
    for (int i = 0; i < 20000; ++i) AddRecord(file);  // past the first buffer flush
    ::_exit(LastError(file));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(name_), old);
  EXPECT_GT(Entries().size(), entries.size());
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  EXPECT_EQ(LastError(file), 0) << LastErrorText(file);

  // The next build sweeps them when it starts, not only when it finishes.
  DemoFile next(name_);
  CreateFile(next);
  ASSERT_EQ(LastError(next), 0) << LastErrorText(next);
  CloseFile(next);
  EXPECT_EQ(Entries(), entries);
}

// Failures the system cannot be made to produce at will, through the seam
// handed to the one file object under test.
class FailingCalls : public SystemCalls {
 public:
  int pwriteError = 0, fdatasyncError = 0, fsyncError = 0, fdatasyncCalls = 0;
  std::string renameTarget;  // fails the rename onto this name only

  ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    if (pwriteError == 0) return SystemCalls::Pwrite(fd, data, size, offset);
    errno = pwriteError;
    return -1;
  }
  int Fdatasync(int fd) override {
    ++fdatasyncCalls;
    if (fdatasyncError == 0) return SystemCalls::Fdatasync(fd);
    errno = fdatasyncError;
    return -1;
  }
  int Fsync(int fd) override {
    if (fsyncError == 0) return SystemCalls::Fsync(fd);
    errno = fsyncError;
    return -1;
  }
  int Rename(const char* from, const char* to) override {
    if (to != renameTarget) return SystemCalls::Rename(from, to);
    errno = EIO;
    return -1;
  }
};

class SystemFailureTest : public DataFileTest {
 protected:
  DemoFileOptions Failing() { return {.system = &calls_}; }
  FailingCalls calls_;
};

TEST_F(SystemFailureTest, FailureIsReportedAndTheOldFileKept) {
  struct Case {
    const char* what;
    int FailingCalls::*error;
    int code;
  };
  const Case cases[] = {
      {"disk full", &FailingCalls::pwriteError, ENOSPC},
      {"write error", &FailingCalls::pwriteError, EIO},
      {"sync error", &FailingCalls::fdatasyncError, EIO},
  };
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls_ = FailingCalls();
    calls_.*c.error = c.code;
    DemoFile file(name_, Failing());
    TryBuild(file, 10);
    ExpectSystemFailure(file, c.code, name_);
    EXPECT_FALSE(NewFileInPlace(file));
    ExpectBuildStaysFailed(file, c.code);
    EXPECT_LE(calls_.fdatasyncCalls, 1);  // never retried
    EXPECT_EQ(ReadWholeFile(name_), old);
    EXPECT_EQ(Entries(), entries);
  }
}

TEST_F(SystemFailureTest, AFailedRenameOfTheSameRecordsKeepsTheOldFileOpenable) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  calls_.renameTarget = name_;
  {
    DemoFile rebuild(name_, Failing());
    TryBuild(rebuild, 3);  // the same records: the same key name
    ExpectSystemFailure(rebuild, EIO, name_);
  }
  EXPECT_EQ(ReadWholeFile(name_), old);
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);
  EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
  EXPECT_EQ(Entries(), entries);
}

TEST_F(SystemFailureTest, FolderSyncFailureIsNotReportedAsSuccess) {
  calls_.fsyncError = EIO;
  DemoFile file(name_, Failing());
  CreateFile(file);
  AddRecord(file);
  FinishFile(file);
  ExpectSystemFailure(file, EIO, name_);
  EXPECT_NE(LastErrorText(file).find("is in place, but"), std::string::npos);
  EXPECT_TRUE(NewFileInPlace(file));
  ExpectBuildStaysFailed(file, EIO);
  EXPECT_EQ(RecordCount(file), 0u);
}

// Writes that come back short or interrupted are continued where they stopped.
TEST_F(SystemFailureTest, ShortAndInterruptedWritesStillWriteEverything) {
  class ShortWrites : public SystemCalls {
    ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
      if (++calls_ % 2 == 0) {
        errno = EINTR;
        return -1;
      }
      return SystemCalls::Pwrite(fd, data, std::min<std::size_t>(size, 7), offset);
    }
    int calls_ = 0;
  } shortWrites;
  BuildFile(name_, 300, 1, {.system = &shortWrites});
  const std::string plain = folder_.PathOf("plain");
  fs::create_directory(plain);
  BuildFile(plain + "/DEMOFILE.DAT", 300);
  EXPECT_EQ(ReadWholeFile(name_), ReadWholeFile(plain + "/DEMOFILE.DAT"));
  EXPECT_EQ(ReadWholeFile(KeyPath()),
            ReadWholeFile(plain + "/" + fs::path(KeyPath()).filename().string()));
  DemoFile file(name_);
  OpenFile(file, kReadWriteDenyWrite);  // checks the header's checksum
  ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
  ASSERT_EQ(RecordCount(file), 300u);
  for (std::uint32_t k : {1u, 150u, 300u}) {
    GetRecordByNumber(file, k);
    EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(static_cast<int>(k))));
  }
}

// A real EFBIG: the file size limit, with SIGXFSZ ignored so that the write
// fails instead of the process being killed.
TEST_F(DataFileTest, FileSizeLimitFailsTheBuildAndKeepsTheOldFile) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  DemoFile file(name_);
  CreateFile(file);
  for (int i = 0; i < 20000 && LastError(file) == 0; ++i) AddRecord(file);
  FinishFile(file);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  ExpectSystemFailure(file, EFBIG, name_);
  ExpectBuildStaysFailed(file, EFBIG);
  EXPECT_EQ(ReadWholeFile(name_), old);
  EXPECT_EQ(Entries(), entries);
}

TEST_F(DataFileTest, BuildIsRefusedWhereTheFileCannotBe) {
  WriteWholeFile(folder_.PathOf("plain"), "x");
  fs::create_directory(name_);
  struct Case {
    std::string name;
    int error;
  };
  std::vector<Case> cases = {
      {folder_.PathOf("missing/DEMOFILE.DAT"), ENOENT},
      {folder_.PathOf("plain/DEMOFILE.DAT"), ENOTDIR},
      {name_, EISDIR},
      {folder_.PathOf(""), EISDIR},
  };
  // sysfs refuses to create files even for root; in a container it is often
  // mounted read-only, which is refused first.
  struct statvfs sys {};
  if (::statvfs("/sys/kernel", &sys) == 0) {
    cases.push_back({"/sys/DEMOFILE.DAT", (sys.f_flag & ST_RDONLY) ? EROFS : EACCES});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entries = Entries();
    DemoFile file(c.name);
    CreateFile(file);
    ExpectSystemFailure(file, c.error, c.name);
    ExpectBuildStaysFailed(file, c.error);
    EXPECT_TRUE(fs::is_directory(name_));
    EXPECT_EQ(Entries(), entries);  // a refused build leaves nothing
  }
}

// Sizes in 64 bits: 69 * (2^31 - 1) does not fit 32. Both sizes are said
// as people read them, not as byte counts.
TEST_F(DataFileTest, BuildThatCannotFitTheFreeSpaceIsRefused) {
  struct Case {
    std::uint32_t records;
    std::uint64_t needed;
    const char* neededText;
  };
  const Case cases[] = {{0x7FFFFFFFu, 165356240881u, ": not enough free space: 165 GB needed, "},
                        {0xFFFFFFFFu, 330712481777u, ": not enough free space: 331 GB needed, "}};
  const std::regex freeText(R"(needed, [0-9]+(\.[0-9])? (bytes|byte|kB|MB|GB|TB|PB|EB) free$)");
  const auto free = fs::space(folder_.Path()).available;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    if (free >= c.needed) GTEST_SKIP() << "the folder has room for " << c.needed << " bytes";
    DemoFile file(name_);
    CreateFile(file, c.records);
    EXPECT_NE(LastErrorText(file).find(name_ + c.neededText), std::string::npos)
        << LastErrorText(file);
    EXPECT_TRUE(std::regex_search(LastErrorText(file), freeText)) << LastErrorText(file);
    ExpectBuildStaysFailed(file, ENOSPC);
    EXPECT_FALSE(fs::exists(name_));
  }
  DemoFile file(name_);
  CreateFile(file, 100);
  EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
}

// What RoomFor says a build takes is what the build leaves on disk, asked
// through a link as without; a folder that is not there is said, not measured.
TEST_F(DataFileTest, RoomForIsWhatABuildTakes) {
  const std::string elsewhere = folder_.PathOf("elsewhere");
  fs::create_directory(elsewhere);
  const std::string link = folder_.PathOf("link.dat");
  fs::create_symlink(elsewhere + "/DEMOFILE.DAT", link);
  BuildFile(link, 300);
  std::uintmax_t built = 0;
  for (const auto& entry : fs::directory_iterator(elsewhere)) built += entry.file_size();
  for (const std::string& name : {link, elsewhere + "/DEMOFILE.DAT"}) {
    SCOPED_TRACE(name);
    const StatusOr<Room> room = RoomFor(name, 300);
    ASSERT_TRUE(room.ok()) << room.status().ToString();
    EXPECT_EQ(room->needed, built);
    EXPECT_GT(room->free, 0u);
  }
  const StatusOr<Room> missing = RoomFor(folder_.PathOf("missing/DEMOFILE.DAT"), 300);
  EXPECT_TRUE(missing.status().IsNotFound()) << missing.status().ToString();
}

// A data file goes where the user takes it: alone, under another name,
// behind a link. Each opens and reads the same records.
TEST_F(DataFileTest, CopiedRenamedAndLinkedDataFilesOpen) {
  BuildFile(name_, 6);
  const std::string elsewhere = folder_.PathOf("elsewhere");
  fs::create_directory(elsewhere);
  fs::copy_file(name_, elsewhere + "/DEMOFILE.DAT");  // without its key
  fs::copy_file(name_, folder_.PathOf("renamed.dat"));
  fs::create_symlink(name_, folder_.PathOf("link.dat"));
  fs::create_symlink("elsewhere/DEMOFILE.DAT", folder_.PathOf("relative-link.dat"));
  for (const std::string& path :
       {elsewhere + "/DEMOFILE.DAT", folder_.PathOf("renamed.dat"), folder_.PathOf("link.dat"),
        folder_.PathOf("relative-link.dat")}) {
    SCOPED_TRACE(path);
    DemoFile file(path);
    OpenFile(file, kReadWriteDenyWrite);
    ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
    ASSERT_EQ(RecordCount(file), 6u);
    for (std::uint32_t k : {1u, 6u}) {
      GetRecordByNumber(file, k);
      EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(static_cast<int>(k))));
    }
  }
}

// Through a symbolic link a build replaces the file it points to; the link
// stays a link, and the key goes beside the file, not beside the link.
TEST_F(DataFileTest, BuildThroughALinkReplacesTheFileItPointsTo) {
  const std::string data = folder_.PathOf("data");
  fs::create_directory(data);
  fs::create_symlink("data/real.dat", name_);  // dangling until the first build
  for (int first : {1, 20}) {
    SCOPED_TRACE(first);
    BuildFile(name_, 4, first);
    EXPECT_TRUE(fs::is_symlink(name_));
    EXPECT_EQ(Entries(), std::set<std::string>({"DEMOFILE.DAT", "data"}));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(data)) beside.insert(entry.path().filename());
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_TRUE(beside.count("real.dat"));
    DemoFile file(name_);
    OpenFile(file, kReadWriteDenyWrite);
    GetRecordByNumber(file, 1);
    EXPECT_EQ(Bytes(file.DEM), Bytes(MakeRecord(first)));
  }
}

// Turns the kernel's protection of links in sticky folders on for the
// test's life, where this process may; off again after if it was off.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    was_ = ReadWholeFile(kSetting);
    if (was_ != "1\n" && geteuid() == 0) {
      std::ofstream(kSetting) << "1\n";
      changed_ = true;
    }
  }
  ~ProtectedSymlinks() {
    if (changed_) std::ofstream(kSetting) << was_;
  }
  bool On() const { return ReadWholeFile(kSetting) == "1\n"; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
  std::string was_;
  bool changed_ = false;
};

// A link that the kernel would not follow for this user (another user's
// link in a sticky folder open to all) is not followed by a build either:
// nothing is made or replaced where it points, forced or not.
TEST_F(DataFileTest, BuildRefusesALinkTheKernelWouldNotFollow) {
  const ProtectedSymlinks protection;
  if (geteuid() != 0 || !protection.On()) GTEST_SKIP() << "needs root and fs.protected_symlinks";
  const std::string shared = folder_.PathOf("shared"), target = folder_.PathOf("private");
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_directory(target);
  BuildFile(target + "/existing.dat", 3);
  const std::set<std::string> before = {"existing.dat",
                                        fs::path(KeyPathIn(target)).filename().string()};
  const std::string existing = ReadWholeFile(target + "/existing.dat");
  // A user of no name: the kernel goes by the number alone.
  constexpr uid_t kOtherUser = 54321;
  for (const char* name : {"existing.dat", "new.dat"}) {
    const std::string link = shared + "/" + name;
    fs::create_symlink(target + "/" + name, link);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    for (bool force : {false, true}) {
      SCOPED_TRACE(std::string(name) + (force ? " forced" : ""));
      DemoFile file(link, {.replaceAnyRegularFile = force});
      TryBuild(file, 5);
      EXPECT_EQ(LastErrorText(file), link + ": cannot follow the link: " + std::strerror(EACCES));
      EXPECT_FALSE(NewFileInPlace(file));
      CloseFile(file);
      std::set<std::string> after;
      for (const auto& entry : fs::directory_iterator(target)) after.insert(entry.path().filename());
      EXPECT_EQ(after, before);
      EXPECT_EQ(ReadWholeFile(target + "/existing.dat"), existing);
      EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()),
                name == std::string("new.dat") ? 2 : 1);
    }
  }
  // The same link of this user's own is followed, as the kernel follows it.
  const std::string own = shared + "/own.dat";
  fs::create_symlink(target + "/existing.dat", own);
  BuildFile(own, 4);
  EXPECT_TRUE(fs::is_symlink(own));
  EXPECT_NE(ReadWholeFile(target + "/existing.dat"), existing);
}

// The sweep removes a key of ours whose data file was replaced, and nothing
// that only looks like one of the build's files.
TEST_F(DataFileTest, SweepRemovesOnlyWhatItCanProveIsItsOwn) {
  BuildFile(name_, 3);
  const std::string oldKey = KeyPath();
  const std::string dataCopy = ReadWholeFile(name_);
  const std::string otherFolder = folder_.PathOf("other");
  fs::create_directory(otherFolder);
  BuildFile(otherFolder + "/DEMOFILE.DAT", 5, 40);
  std::string otherKeyName;
  for (const auto& e : fs::directory_iterator(otherFolder)) {
    if (e.path().extension() == ".key") otherKeyName = e.path().filename();
  }
  const std::map<std::string, std::string> bystanders = {
      {"DEMOFILE.DAT.~backup", "my notes"},
      {"DEMOFILE.DAT.~v2demo", dataCopy},                 // a valid data file
      {"DEMOFILE.DAT.00000001.key", "notes, not a key"},  // a key's name
      {"DEMOFILE.DAT.lock", ""},
      {".fleetscan-build-00000000.tmp", "someone else's"},
      {"OTHER.DAT.00000002.key", ReadWholeFile(oldKey)},  // a key of ours, another name's
  };
  for (const auto& [name, bytes] : bystanders) WriteWholeFile(folder_.PathOf(name), bytes);
  // A key of ours under this file's key name, of a fingerprint it does not
  // hold: it is named wrong for its content, so it is not proven ours.
  const std::string misnamed = folder_.PathOf("DEMOFILE.DAT.0000abcd.key");
  fs::copy_file(otherFolder + "/" + otherKeyName, misnamed);

  BuildFile(name_, 3, 11);  // other codes: another key
  EXPECT_FALSE(fs::exists(oldKey));
  for (const auto& [name, bytes] : bystanders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadWholeFile(folder_.PathOf(name)), bytes);
  }
  EXPECT_TRUE(fs::exists(misnamed));

  // The key of the other folder's file, put here under its own name, is one
  // of ours for this name and of no file here: the next build sweeps it.
  fs::copy_file(otherFolder + "/" + otherKeyName, folder_.PathOf(otherKeyName));
  BuildFile(name_, 3, 11);
  EXPECT_FALSE(fs::exists(folder_.PathOf(otherKeyName)));
  EXPECT_TRUE(fs::exists(otherFolder + "/" + otherKeyName));
}

// A regular file that is not a demo data file is kept unless the caller
// says to replace any file; a damaged file of ours is replaced.
TEST_F(DataFileTest, BuildKeepsAFileThatIsNotADemoDataFile) {
  const std::string notes = folder_.PathOf("notes.txt");
  const std::string text = "shopping list\n";
  WriteWholeFile(notes, text);
  const auto entries = Entries();
  DemoFile file(notes);
  TryBuild(file, 3);
  ExpectBuildStaysFailed(file, EEXIST);
  EXPECT_EQ(LastStatus(file).category(), Status::Category::kExists);
  EXPECT_EQ(LastErrorText(file), notes + ": is not a demo data file, so it is not replaced");
  EXPECT_EQ(ReadWholeFile(notes), text);
  EXPECT_EQ(Entries(), entries);

  DemoFile forced(notes, {.replaceAnyRegularFile = true});
  TryBuild(forced, 3);
  EXPECT_EQ(LastError(forced), 0) << LastErrorText(forced);
  CloseFile(forced);

  // A file of someone else's under the name of the build's own file is
  // left alone too: the build is refused instead.
  const std::string buildFileName = datafile::TemporaryName("DEMOFILE.DAT", ".tmp");
  WriteWholeFile(folder_.PathOf(buildFileName), text);
  DemoFile blocked(name_);
  CreateFile(blocked);
  EXPECT_EQ(LastStatus(blocked).category(), Status::Category::kRefused) << LastErrorText(blocked);
  EXPECT_NE(LastErrorText(blocked).find(buildFileName), std::string::npos);
  EXPECT_EQ(ReadWholeFile(folder_.PathOf(buildFileName)), text);
  fs::remove(folder_.PathOf(buildFileName));

  // Ours by its signature, damaged: replaced as any file of ours.
  BuildFile(name_, 3);
  std::string damaged = ReadWholeFile(name_);
  damaged.resize(30);
  WriteWholeFile(name_, damaged);
  BuildFile(name_, 2, 7);
  DemoFile reread(name_);
  OpenFile(reread, kReadWriteDenyWrite);
  EXPECT_EQ(RecordCount(reread), 2u);
}

// A file not ours under any of the names of a build's own files, such as
// a run file without the mark from an older version, is left alone, and
// the build says it was not made and which file is in its way.
TEST_F(DataFileTest, AFileInTheWayOfTheBuildIsNamedAndLeftAlone) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  for (const std::string_view suffix : {datafile::kTemporaryDataSuffix, datafile::kTemporaryKeySuffix,
                                        datafile::kTemporaryRunSuffix}) {
    SCOPED_TRACE(suffix);
    const std::string inTheWay = folder_.PathOf(datafile::TemporaryName("DEMOFILE.DAT", suffix));
    const std::string text = "not the build's\n";
    WriteWholeFile(inTheWay, text);
    const auto entries = Entries();
    DemoFile file(name_);
    TryBuild(file, 3, 11);
    EXPECT_EQ(LastErrorText(file), name_ + ": the build was not made, because " + inTheWay +
                                       " is in the way; move it away or delete it");
    EXPECT_EQ(LastStatus(file).category(), Status::Category::kRefused);
    CloseFile(file);
    EXPECT_EQ(ReadWholeFile(inTheWay), text);
    EXPECT_EQ(ReadWholeFile(name_), old);
    EXPECT_EQ(Entries(), entries);
    fs::remove(inTheWay);
  }
}

// Names up to the folder's limit work: the build's side names never exceed
// it. One byte more is refused, leaving nothing.
TEST_F(DataFileTest, NamesUpToTheSystemsLimitWork) {
  const long limit = ::pathconf(folder_.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  for (std::size_t length :
       {static_cast<std::size_t>(limit) - 12, static_cast<std::size_t>(limit)}) {
    SCOPED_TRACE(length);
    const std::string name = folder_.PathOf(std::string(length - 4, 'n') + ".DAT");
    BuildFile(name, 3);
    BuildFile(name, 4, 9);  // and once more, which sweeps the first key
    std::size_t keys = 0;
    for (const auto& entry : Entries()) {
      EXPECT_LE(entry.size(), static_cast<std::size_t>(limit));
      keys += entry.ends_with(".key");
    }
    EXPECT_EQ(keys, 1u);
    DemoFile file(name);
    OpenFile(file, kReadWriteDenyWrite);
    EXPECT_EQ(RecordCount(file), 4u) << LastErrorText(file);
    fs::remove(name);
    fs::remove(KeyPath());
  }
  const std::string tooLong = folder_.PathOf(std::string(static_cast<std::size_t>(limit) + 1, 'n'));
  DemoFile file(tooLong);
  CreateFile(file);
  ExpectSystemFailure(file, ENAMETOOLONG, tooLong);
  EXPECT_TRUE(Entries().empty());
}

// Readers that open the file while builds replace it again and again always
// get a whole file: the old one or the new one, never an error.
TEST_F(DataFileTest, ReadersDuringReplacementsAlwaysOpenAWholeFile) {
  BuildFile(name_, 50);
  std::atomic<bool> done = false;
  std::thread builder([&] {
    for (int round = 0; round < 40; ++round) BuildFile(name_, 50 + round % 2, 1 + round % 3);
    done = true;
  });
  int reads = 0, failures = 0;
  while ((!done || reads < 100) && failures == 0) {
    DemoFile file(name_);
    OpenFile(file, kReadWriteDenyWrite);
    const std::uint32_t count = RecordCount(file);
    GetRecordByNumber(file, count);
    EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
    EXPECT_TRUE(count == 50 || count == 51) << count;
    failures += LastError(file) != 0 || (count != 50 && count != 51);
    ++reads;
  }
  builder.join();
}

// What a signal handler calls when the program is interrupted: the build's
// files go, the old file and its key stay, the build cannot finish.
TEST_F(DataFileTest, RemovingBuildTemporariesLeavesTheOldFile) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  DemoFile file(name_);
  CreateFile(file);
  for (int i = 0; i < 20000; ++i) AddRecord(file);
  ASSERT_GT(Entries().size(), entries.size());
  RemoveBuildTemporaries();
  EXPECT_EQ(Entries(), entries);
  FinishFile(file);
  EXPECT_NE(LastError(file), 0);
  EXPECT_EQ(ReadWholeFile(name_), old);
  EXPECT_EQ(Entries(), entries);
}

// An interrupt right after the rename that puts the new file in place
// takes the old file's key with the build's files: the new file and its
// key are all that stay.
TEST_F(DataFileTest, InterruptRightAfterTheRenameLeavesOnlyTheNewFile) {
  BuildFile(name_, 3);
  const std::string oldKey = KeyPath();
  class InterruptAfterRename : public SystemCalls {
   public:
    explicit InterruptAfterRename(std::string target) : target_(std::move(target)) {}
    std::set<std::string> seen;  // what the folder held once the handler ran
    std::function<std::set<std::string>()> entries;

   private:
    int Rename(const char* from, const char* to) override {
      const int result = SystemCalls::Rename(from, to);
      renamed_ = renamed_ || (result == 0 && to == target_);
      return result;
    }
    // The next call after the rename is where the signal lands.
    ssize_t Pread(int fd, void* data, std::size_t size, off_t offset) override {
      Interrupt();
      return SystemCalls::Pread(fd, data, size, offset);
    }
    int Fsync(int fd) override {
      Interrupt();
      return SystemCalls::Fsync(fd);
    }
    void Interrupt() {
      if (!renamed_ || !seen.empty()) return;
      RemoveBuildTemporaries();
      seen = entries();
    }
    std::string target_;
    bool renamed_ = false;
  } interrupt(name_);
  interrupt.entries = [this] { return Entries(); };
  BuildFile(name_, 3, 11, {.system = &interrupt});  // other codes: another key
  ASSERT_NE(KeyPath(), oldKey);
  EXPECT_EQ(interrupt.seen,
            (std::set<std::string>{"DEMOFILE.DAT", fs::path(KeyPath()).filename().string()}));
}

// The switch and the steps after it, replacing a file whose key differs:
// an interrupt in the middle of the data file's rename, before or after
// the kernel made it, leaves one data file and its own key; a rename that
// fails leaves the old pair; a key of no file that cannot be removed after
// the switch is a failure, said.
TEST_F(DataFileTest, TheSwitchLeavesOneDataFileAndItsOwnKey) {
  enum class Fault { kInterruptBeforeRename, kInterruptAfterRename, kFailedRename, kFailedOldKeyRemoval };
  class SwitchFaults : public SystemCalls {
   public:
    Fault fault{};
    std::string target, oldKey;
    std::set<std::string> seen;  // what the folder held once the handler ran
    std::function<std::set<std::string>()> entries;

   private:
    int Rename(const char* from, const char* to) override {
      if (to != target) return SystemCalls::Rename(from, to);
      if (fault == Fault::kInterruptBeforeRename) Interrupt();
      if (fault == Fault::kFailedRename) {
        errno = EIO;
        return -1;
      }
      const int result = SystemCalls::Rename(from, to);
      // Done in the kernel; the signal lands before the call returns.
      if (fault == Fault::kInterruptAfterRename) Interrupt();
      return result;
    }
    int Unlink(const char* path) override {
      if (fault != Fault::kFailedOldKeyRemoval || path != oldKey) return SystemCalls::Unlink(path);
      errno = EACCES;
      return -1;
    }
    void Interrupt() {
      RemoveBuildTemporaries();
      seen = entries();
    }
  };
  // The new records' key, by its name, from a build of them elsewhere.
  testsupport::TemporaryFolder elsewhere("datafile_test");
  BuildFile(elsewhere.PathOf("DEMOFILE.DAT"), 3, 11);
  const std::string newKey = fs::path(KeyPathIn(elsewhere.Path())).filename();
  struct {
    const char* name;
    Fault fault;
    bool newPair;             // the new file and key are there afterwards, else the old ones
    bool oldKeyStays;         // beside the new pair
    const char* message;      // of the failure; empty: none
  } const cases[] = {
      {"interrupted before the rename", Fault::kInterruptBeforeRename, false, false, ""},
      {"interrupted after the rename", Fault::kInterruptAfterRename, true, false, ""},
      {"the rename fails", Fault::kFailedRename, false, false,
       "cannot put the new file in place: Input/output error"},
      {"the old key cannot be removed", Fault::kFailedOldKeyRemoval, true, true,
       "is in place, but its old key "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& entry : Entries()) fs::remove(folder_.PathOf(entry));
    BuildFile(name_, 3);
    const std::string old = ReadWholeFile(name_);
    const std::string oldKey = fs::path(KeyPath()).filename();
    ASSERT_NE(oldKey, newKey);
    SwitchFaults faults;
    faults.fault = c.fault;
    faults.target = name_;
    faults.oldKey = folder_.PathOf(oldKey);
    faults.entries = [this] { return Entries(); };
    DemoFile file(name_, {.system = &faults});
    TryBuild(file, 3, 11);
    std::set<std::string> pair = {"DEMOFILE.DAT", c.newPair ? newKey : oldKey};
    if (c.fault == Fault::kInterruptBeforeRename || c.fault == Fault::kInterruptAfterRename) {
      EXPECT_EQ(faults.seen, pair);
      continue;
    }
    if (c.oldKeyStays) pair.insert(oldKey);
    EXPECT_NE(LastErrorText(file).find(name_ + ": " + (c.newPair ? "is in place" : "cannot")),
              std::string::npos)
        << LastErrorText(file);
    EXPECT_NE(LastErrorText(file).find(c.message), std::string::npos) << LastErrorText(file);
    EXPECT_EQ(NewFileInPlace(file), c.newPair);
    CloseFile(file);
    EXPECT_EQ(Entries(), pair);
    EXPECT_EQ(ReadWholeFile(name_) == old, !c.newPair);
  }
}

// A build that fails on the way to its own files leaves none of them, and
// what it made is never called another program's by the next build.
TEST_F(SystemFailureTest, ABuildThatCannotStartLeavesNoFileOfItsOwn) {
  class Failing : public SystemCalls {
   public:
    int lockError = 0, readError = 0;

   private:
    int FcntlLock(int fd, int command, struct flock* lock) override {
      if (lockError == 0) return SystemCalls::FcntlLock(fd, command, lock);
      errno = lockError;
      return -1;
    }
    ssize_t Pread(int fd, void* data, std::size_t size, off_t offset) override {
      if (readError == 0) return SystemCalls::Pread(fd, data, size, offset);
      errno = readError;
      return -1;
    }
  } failing;
  const std::string temporary = folder_.PathOf(datafile::TemporaryName("DEMOFILE.DAT", ".tmp"));
  struct {
    const char* name;
    int Failing::*fault;
    bool leftover;  // a killed build's empty temporary is there first
    const char* message;  // empty: the build starts
  } const cases[] = {
      {"lock", &Failing::lockError, false, "cannot lock: No locks available"},
      {"read back its own", &Failing::readError, false, ""},
      {"lock over a leftover", &Failing::lockError, true, "cannot lock: No locks available"},
      {"read back", &Failing::readError, true, "cannot read: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.leftover) WriteWholeFile(temporary, "");
    failing.*c.fault = c.fault == &Failing::lockError ? ENOLCK : EIO;
    {
      DemoFile file(name_, {.system = &failing});
      CreateFile(file);
      if (*c.message == '\0') {
        EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
      } else {
        EXPECT_NE(LastErrorText(file).find(c.message), std::string::npos) << LastErrorText(file);
      }
      CloseFile(file);
      EXPECT_EQ(Entries(), c.leftover ? std::set<std::string>{fs::path(temporary).filename()}
                                      : std::set<std::string>{});
    }
    failing.*c.fault = 0;
    BuildFile(name_, 3);
    EXPECT_EQ(Entries(), (std::set<std::string>{"DEMOFILE.DAT", fs::path(KeyPath()).filename()}));
    fs::remove(name_);
    fs::remove(KeyPath());
  }
}

// A program's SIGINT handler that calls RemoveBuildTemporaries, as the
// command line's does: interrupted mid-build, nothing of the build stays.
TEST_F(DataFileTest, InterruptedBuildLeavesOnlyTheOldFile) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  const int status = StatusOfABuildEndedBy(SIGINT, [] {
    ::signal(SIGINT, [](int) {
      RemoveBuildTemporaries();
      ::_exit(3);
    });
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(ReadWholeFile(name_), old);
}

// A program that leaves the signals to EndBuildsOnSignals, as the desktop
// program does: ended by any of them mid-build, it ends by that signal and
// leaves only the old file.
TEST_F(DataFileTest, ASignalThatEndsABuildTakesItsTemporaries) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  for (const bool inRuns : {false, true}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (inRuns ? ", in runs" : ", record by record"));
      const int status = StatusOfABuildEndedBy(signal, [] { EndBuildsOnSignals(); }, inRuns);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(Entries(), entries);
      EXPECT_EQ(ReadWholeFile(name_), old);
    }
  }
}

// Records made in runs by AddRecords, on any number of threads, after
// records added one by one or none: the same data file and key, byte for
// byte, as AddRecord of each, and the progress follows every record in
// order. Counts around the run's size: none, one, a run and a bit.
TEST_F(DataFileTest, AddRecordsMakesTheFileAddRecordMakes) {
  struct Case {
    int before;  // added one by one first
    std::uint32_t count;
    unsigned threads;
  };
  const auto runs = static_cast<std::uint32_t>(kRunRecords);
  const Case cases[] = {{0, 0, 1}, {0, 1, 2}, {3, runs, 1}, {0, 2 * runs + 5, 1},
                        {0, 2 * runs + 5, 2}, {3, 3 * runs - 1, 3}, {0, 5 * runs, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " + " << c.count << " records on " << c.threads
                                    << " threads");
    const std::string plain = folder_.PathOf("plain");
    fs::remove_all(plain);
    fs::create_directory(plain);
    BuildFile(plain + "/DEMOFILE.DAT", c.before + static_cast<int>(c.count));

    DemoFile file(name_);
    CreateFile(file);
    for (int i = 1; i <= c.before; ++i) {
      file.DEM = MakeRecord(i);
      AddRecord(file);
    }
    std::vector<std::uint32_t> numbers;
    const bool all = AddRecords(
        file, c.count, c.threads,
        [](const RecordRun& run) {
          for (std::size_t i = 0; i < run.count; ++i) {
            run.records[i] = MakeRecord(static_cast<int>(run.first + i));
          }
        },
        [&numbers](std::uint32_t number) {
          numbers.push_back(number);
          return true;
        }).ok();
    ASSERT_TRUE(all) << LastErrorText(file);
    ASSERT_EQ(numbers.size(), c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(numbers[i], static_cast<std::uint32_t>(c.before) + i + 1);
    }
    FinishFile(file);
    ASSERT_EQ(LastError(file), 0) << LastErrorText(file);
    CloseFile(file);
    EXPECT_TRUE(ReadWholeFile(name_) == ReadWholeFile(plain + "/DEMOFILE.DAT"));
    const std::string key = fs::path(KeyPath()).filename();
    EXPECT_TRUE(ReadWholeFile(KeyPath()) == ReadWholeFile(plain + "/" + key));
  }
}

// A build its progress stops, or whose writes fail, keeps the old file and
// leaves nothing beside it; the failure is said as for AddRecord.
TEST_F(SystemFailureTest, AddRecordsStoppedOrFailedKeepsTheOldFile) {
  BuildFile(name_, 3);
  const std::string old = ReadWholeFile(name_);
  const auto entries = Entries();
  struct Case {
    const char* what;
    int pwriteError;
    std::uint32_t stopAt;  // 0: never
  };
  const Case cases[] = {{"stopped", 0, 10000}, {"disk full", ENOSPC, 0}, {"write error", EIO, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls_ = FailingCalls();
    DemoFile file(name_, Failing());
    CreateFile(file);
    // After the temporary's mark is written: the failure falls on the
    // threaded writing of the runs.
    calls_.pwriteError = c.pwriteError;
    std::uint32_t last = 0;
    const bool all = AddRecords(
        file, 10 * kRunRecords, 4,
        [](const RecordRun& run) {
          for (std::size_t i = 0; i < run.count; ++i) {
            run.records[i] = MakeRecord(static_cast<int>(run.first + i));
          }
        },
        [&](std::uint32_t number) {
          last = number;
          return number != c.stopAt;
        }).ok();
    EXPECT_FALSE(all);
    if (c.stopAt != 0) {
      EXPECT_EQ(last, c.stopAt);
      EXPECT_EQ(LastError(file), 0) << LastErrorText(file);
      FinishFile(file);  // nothing left to finish
      EXPECT_NE(LastError(file), 0);
    } else {
      ExpectSystemFailure(file, c.pwriteError, name_);
      ExpectBuildStaysFailed(file, c.pwriteError);
    }
    EXPECT_FALSE(NewFileInPlace(file));
    CloseFile(file);
    EXPECT_EQ(ReadWholeFile(name_), old);
    EXPECT_EQ(Entries(), entries);
  }
}

// The runs AddRecords holds are few whatever the threads asked for: a
// bound by construction, within the build's budget of memory.
TEST(AddRecordsMemoryTest, IsBoundedWhateverTheThreads) {
  for (const unsigned threads : {0u, 1u, 2u, 15u, 24u, 25u, 1024u, ~0u}) {
    SCOPED_TRACE(threads);
    EXPECT_LE(AddRecordsMemory(threads), std::size_t{24} << 20);
    EXPECT_GE(AddRecordsMemory(threads), AddRecordsMemory(1));
  }
}

// Builds `name` anew with address space for `room` bytes more than in use,
// in a process of its own: 0 when the build failed for want of memory with
// a message naming the file, and the old file stayed as it was.
int BuildWithinMemory(const std::string& name, unsigned long room) {
  const std::string old = ReadWholeFile(name);
  // Large blocks from fresh mappings, not from a heap freed before.
  ::mallopt(M_MMAP_THRESHOLD, 64 << 10);
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + room;
  const rlimit limits{limit, limit};
  if (::setrlimit(RLIMIT_AS, &limits) != 0) return 10;
  DemoFile file(name);
  CreateFile(file);
  for (int i = 0; i < 3'000'000 && LastError(file) == 0; ++i) AddRecord(file);
  FinishFile(file);
  if (LastError(file) != ENOMEM || !LastStatus(file).IsNoMemory()) return 11;
  if (LastErrorText(file).find(name) == std::string::npos) return 12;
  return ReadWholeFile(name) == old ? 0 : 13;
}

// Out of memory is a failure like any other: the old file stays, the
// message names the file, the process goes on. Each limit is tried in a
// fresh process ("threadsafe" death tests run the test anew), so that no
// memory this process freed before serves the build.
class OutOfMemoryDeathTest : public DataFileTest {};

TEST_F(OutOfMemoryDeathTest, BuildFailsAndKeepsTheOldFile) {
  if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any limit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BuildFile(name_, 3);
  // Room for less than the build's write buffer; room for part of the key.
  for (const unsigned long room : {256ul << 10, 12ul << 20}) {
    SCOPED_TRACE(room);
    EXPECT_EXIT(::_exit(BuildWithinMemory(name_, room)), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace fleetscan::rt
