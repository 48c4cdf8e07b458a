// The scan session's ways to end: the end of the file, a cancel from
// another thread, and each kind of failure with its one-line message.
#include "searchkit/scan_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "searchkit/tests/scan_files.h"
#include "searchkit/worker_pool.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

using scantest::DemoBytes;
using scantest::RecordStart;
using scantest::WriteBytes;

constexpr std::uint32_t kD = 40;

// A file of `records` records of 74 bytes with "K" at the head of each
// record in `marked`.
std::vector<unsigned char> Marked(std::uint32_t records, const std::vector<std::uint32_t>& marked) {
  std::vector<unsigned char> bytes = DemoBytes(74, kD, records);
  for (std::uint32_t k : marked) bytes[RecordStart(74, kD, k)] = 'K';
  return bytes;
}

// One window per read, serial: every Next past the first match reads.
ScanOptions SmallReads() {
  ScanOptions options;
  options.threads = 1;
  options.chunkBytes = 74;
  return options;
}

// Three threads on slices of two windows after three windows alone.
ScanOptions SmallSlices() {
  ScanOptions options;
  options.threads = 3;
  options.chunkBytes = 2 * 74;
  options.soloBytes = 3 * 74;
  return options;
}

class ScanSessionTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<unsigned char>& bytes, const char* name = "DEMOFILE.DAT") {
    const std::string path = dir_.PathOf(name);
    WriteBytes(path, bytes);
    return path;
  }
  testsupport::TemporaryFolder dir_{"scan-session-test"};
};

// The same ends, serial and on several threads.
class ScanSessionEndTest : public ScanSessionTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Parallel() const { return GetParam(); }
  ScanOptions Options() const { return Parallel() ? SmallSlices() : SmallReads(); }
};

const std::string_view kK[] = {"k"};

TEST_F(ScanSessionTest, ListsEveryMatchThenEndsAtTheEndOfTheFile) {
  const std::string path = Write(Marked(3000, {1, 2, 1500, 3000}));
  ScanSession session(path, kK, ScanMode::kFolded, 1);
  std::vector<std::uint32_t> found;
  while (auto record = session.Next()) found.push_back(*record);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{2, 1500, 3000}));
  EXPECT_EQ(session.status().code, ScanCode::kEndOfFile);
  EXPECT_FALSE(session.status().failed());
  EXPECT_EQ(session.status().message, "");
  EXPECT_EQ(session.Next(), std::nullopt);  // and stays ended
  // Every byte from record 2 on, and the header.
  EXPECT_GE(session.bytesRead(), 25 + (3000 - 1) * 74u);
}

TEST_F(ScanSessionTest, WhatCannotBeScannedSaysWhy) {
  std::vector<unsigned char> badSlot = DemoBytes(74, kD, 3);
  scantest::SetHeader(badSlot, 68, kD);
  const std::string badSlotPath = Write(badSlot, "bad slot");
  const std::string emptyPath = Write({}, "empty");
  const std::string good = Write(Marked(3, {2}));
  ASSERT_EQ(mkfifo(dir_.PathOf("fifo").c_str(), 0600), 0);
  const std::string_view kTooLong[] = {std::string_view("0123456789012345678901234567890")};
  const std::string_view kEmptyFirst[] = {"", "k"};
  const std::string_view kFive[] = {"k", "k", "k", "k", "k"};
  struct Case {
    const char* name;
    std::string path;
    std::span<const std::string_view> strings;
    ScanCode code;
    int error;
  } const cases[] = {
      {"missing file", dir_.PathOf("missing"), kK, ScanCode::kOpen, ENOENT},
      {"a folder", dir_.PathOf(""), kK, ScanCode::kOpen, 0},
      {"a FIFO", dir_.PathOf("fifo"), kK, ScanCode::kOpen, 0},
      {"empty file", emptyPath, kK, ScanCode::kFormat, 0},
      {"slot length out of range", badSlotPath, kK, ScanCode::kFormat, 0},
      {"string over 30 bytes", good, kTooLong, ScanCode::kArgument, 0},
      {"empty first string", good, kEmptyFirst, ScanCode::kArgument, 0},
      {"five strings", good, kFive, ScanCode::kArgument, 0},
      {"no string", good, {}, ScanCode::kArgument, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanSession session(c.path, c.strings, ScanMode::kFolded, 0);
    EXPECT_EQ(session.status().code, c.code);  // known at once, before any Next
    EXPECT_EQ(session.Next(), std::nullopt);
    EXPECT_EQ(session.status().code, c.code);
    EXPECT_TRUE(session.status().failed());
    if (c.error != 0) {
      EXPECT_EQ(session.status().systemError, c.error);
    }
    const std::string& message = session.status().message;
    EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

// A session on a descriptor scans, and reads records from, the file that
// descriptor is open on, whatever the name comes to name; a record read is
// checked on its own and leaves the scan going.
TEST_F(ScanSessionTest, ReadsRecordsOfTheFileItScans) {
  std::vector<unsigned char> bytes = Marked(3, {2});
  std::copy_n("KODE", 4, bytes.begin() + RecordStart(74, kD, 2));
  bytes.resize(RecordStart(74, kD, 3) + 10);  // another writer's last record cut short
  const std::string path = Write(bytes);
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ScanSession session(fd, path, kK, ScanMode::kFolded, 0);
  // Another file under the name: the session keeps to the one it opened.
  ASSERT_EQ(std::rename(Write(Marked(3, {1, 3}), "other").c_str(), path.c_str()), 0);
  ASSERT_EQ(session.Next(), 2u);

  const std::string lastRecord =
      std::string(bytes.end() - 10, bytes.end()) + std::string(layout::kRecordLength - 10, ' ');
  struct Case {
    std::uint32_t number;
    ScanCode code;
    std::string head;  // what the fields begin with
  } const cases[] = {
      {2, ScanCode::kNone, "KODE"},
      {3, ScanCode::kNone, lastRecord},  // blank-padded
      {0, ScanCode::kArgument, ""},
      {4, ScanCode::kArgument, ""},
  };
  char fields[layout::kRecordLength];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const ScanStatus read = session.ReadRecord(c.number, fields);
    EXPECT_EQ(read.code, c.code) << read.message;
    if (c.code == ScanCode::kNone) {
      EXPECT_EQ(std::string(fields, c.head.size()), c.head);
    } else {
      EXPECT_EQ(read.message, path + ": has no record " + std::to_string(c.number));
    }
  }
  EXPECT_EQ(session.status().code, ScanCode::kNone);  // the reads left the scan alone

  // The scanned file rewritten in place, or cut short: a record read says so.
  scantest::RewriteInPlace(fd, bytes);
  EXPECT_EQ(session.ReadRecord(2, fields).code, ScanCode::kChanged);
  ASSERT_EQ(ftruncate(fd, 100), 0);
  EXPECT_EQ(session.ReadRecord(2, fields).code, ScanCode::kChanged);
  close(fd);
}

// A read that fails mid-scan: the matches before it come, then the error
// with the system's reason, never the end of the file.
TEST_P(ScanSessionEndTest, ReadErrorEndsTheScanWithTheSystemsReason) {
  const std::string path = Write(Marked(100, {2, 3, 90}));
  ScanOptions options = Options();
  const auto failing = static_cast<off_t>(RecordStart(74, kD, 40));
  std::atomic<int> readsAfter{0};
  options.readAt = [&](int fd, void* to, std::size_t count, off_t offset) -> ssize_t {
    if (offset <= failing && failing < offset + static_cast<off_t>(count)) {
      ++readsAfter;
      errno = EIO;
      return -1;
    }
    return pread(fd, to, count, offset);
  };
  ScanSession session(path, kK, ScanMode::kFolded, 0, options);
  EXPECT_EQ(session.Next(), 2u);
  EXPECT_EQ(session.Next(), 3u);
  EXPECT_EQ(session.Next(), std::nullopt);  // never 90, from past the error
  EXPECT_EQ(session.status().code, ScanCode::kRead);
  EXPECT_EQ(session.status().systemError, EIO);
  EXPECT_NE(session.status().message.find("Input/output error"), std::string::npos)
      << session.status().message;
  EXPECT_EQ(session.Next(), std::nullopt);
  EXPECT_EQ(session.status().code, ScanCode::kRead);
  if (!Parallel()) {
    EXPECT_EQ(readsAfter.load(), 1);  // nothing read after the error
  }
}

// Between two Next calls someone changes the file: the session says so and
// gives no record of the new bytes nor the end of the file.
TEST_P(ScanSessionEndTest, FileChangedBetweenTwoNextCalls) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path, const std::string& other);
  } const cases[] = {
      {"replaced", [](const std::string& path, const std::string& other) {
         ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
       }},
      {"truncated", [](const std::string& path, const std::string&) {
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(RecordStart(74, kD, 50))), 0);
       }},
      {"grown", [](const std::string& path, const std::string&) {
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(RecordStart(74, kD, 200))), 0);
       }},
      // Same inode, same size: only the change time tells.
      {"rewritten in place", [](const std::string& path, const std::string&) {
         scantest::RewriteInPlace(path, Marked(100, {2, 60, 90}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(Marked(100, {2, 90}));
    const std::string other = Write(Marked(100, {2, 60, 90}), "other");
    ScanSession session(path, kK, ScanMode::kFolded, 0, Options());
    ASSERT_EQ(session.Next(), 2u);
    c.change(path, other);
    EXPECT_EQ(session.Next(), std::nullopt);
    EXPECT_EQ(session.status().code, ScanCode::kChanged) << session.status().message;
    EXPECT_EQ(session.status().message.rfind(path + ": ", 0), 0u);
  }
}

// Cancel from another thread while Next runs: it returns within the chunk
// it is in, with kCancelled, and reads nothing more.
TEST_P(ScanSessionEndTest, CancelFromAnotherThreadStopsARunningNext) {
  const std::string path = Write(Marked(1000, {999}));
  ScanOptions options = Options();
  ScanSession* running = nullptr;
  std::atomic<int> reads{0};
  std::atomic<int> readsAfterCancel{-1};
  options.readAt = [&](int fd, void* to, std::size_t count, off_t offset) -> ssize_t {
    if (readsAfterCancel >= 0) ++readsAfterCancel;
    if (++reads == 10) {
      std::thread([&] { running->Cancel(); }).join();
      readsAfterCancel = 0;
    }
    return pread(fd, to, count, offset);
  };
  ScanSession session(path, kK, ScanMode::kFolded, 0, options);
  running = &session;
  EXPECT_EQ(session.Next(), std::nullopt);
  EXPECT_EQ(session.status().code, ScanCode::kCancelled);
  EXPECT_FALSE(session.status().failed());
  // Serial, not one read more; in parallel, at most the slices already begun.
  EXPECT_LE(readsAfterCancel.load(), Parallel() ? 3 : 0);
  EXPECT_EQ(session.Next(), std::nullopt);
}

// Cancel between two Next calls, with matches of the chunk or slice in hand
// not yet given: the next Next gives none of them.
TEST_P(ScanSessionEndTest, NothingIsGivenAfterACancel) {
  std::vector<std::uint32_t> every(40);
  for (std::uint32_t k = 0; k < every.size(); ++k) every[k] = k + 1;
  ScanOptions options = Options();
  options.chunkBytes = 16 * 74;  // each slice holds sixteen matches
  ScanSession session(Write(Marked(40, every)), kK, ScanMode::kFolded, 0, options);
  for (std::uint32_t k = 1; k <= 5; ++k) ASSERT_EQ(session.Next(), k);
  session.Cancel();
  EXPECT_EQ(session.Next(), std::nullopt);
  EXPECT_EQ(session.status().code, ScanCode::kCancelled);
}

// Count gives the number of matches Next would still have given, whether
// some were taken first (in the middle of a chunk or slice, or at its end)
// or none, and leaves the scan at its end.
TEST_P(ScanSessionEndTest, CountIsWhatNextWouldStillGive) {
  std::vector<std::uint32_t> every(300);
  for (std::uint32_t k = 0; k < every.size(); ++k) every[k] = k + 1;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> marked;
    std::uint32_t start;
    int taken;  // Next calls before the count
  } const cases[] = {
      {"every record", every, 0, 0},
      {"every record, one taken", every, 0, 1},
      {"every record, a slice and a half taken", every, 0, 3},
      {"every record, past the solo part", every, 0, 17},
      {"every record from a start record", every, 123, 2},
      {"a few", {2, 150, 151, 299}, 0, 0},
      {"a few, one taken", {2, 150, 151, 299}, 0, 1},
      {"the last alone", {300}, 0, 0},
      {"none", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(Marked(300, c.marked));
    std::uint64_t expected = 0;
    {
      ScanSession listing(path, kK, ScanMode::kFolded, c.start, Options());
      for (int i = 0; i < c.taken; ++i) ASSERT_TRUE(listing.Next());
      while (listing.Next()) ++expected;
    }
    ScanSession session(path, kK, ScanMode::kFolded, c.start, Options());
    for (int i = 0; i < c.taken; ++i) ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Count(), expected);
    EXPECT_EQ(session.status().code, ScanCode::kEndOfFile);
    EXPECT_EQ(session.Next(), std::nullopt);
    EXPECT_EQ(session.Count(), 0u);
  }
}

// A count that a read error or a cancel stops: the matches before the
// error, or none after a cancel, and the scan's status says which.
TEST_P(ScanSessionEndTest, CountStopsAtAReadErrorOrACancel) {
  const std::string path = Write(Marked(100, {2, 3, 90}));
  ScanOptions options = Options();
  const auto failing = static_cast<off_t>(RecordStart(74, kD, 40));
  options.readAt = [&](int fd, void* to, std::size_t count, off_t offset) -> ssize_t {
    if (offset <= failing && failing < offset + static_cast<off_t>(count)) {
      errno = EIO;
      return -1;
    }
    return pread(fd, to, count, offset);
  };
  ScanSession failed(path, kK, ScanMode::kFolded, 0, options);
  EXPECT_EQ(failed.Count(), 2u);
  EXPECT_EQ(failed.status().code, ScanCode::kRead);

  ScanSession cancelled(path, kK, ScanMode::kFolded, 0, Options());
  ASSERT_EQ(cancelled.Next(), 2u);  // 3 is in hand, not given
  cancelled.Cancel();
  EXPECT_EQ(cancelled.Count(), 0u);
  EXPECT_EQ(cancelled.status().code, ScanCode::kCancelled);
}

// A cancel from another thread at any moment of a scan whose every record
// matches: the scan ends cancelled, or it had given every match before the
// cancel came; never a short end. Run many times, within a few seconds.
TEST_P(ScanSessionEndTest, ACancelRacingTheScanNeverLooksLikeTheEnd) {
  constexpr std::uint32_t kRecords = 400;
  std::vector<std::uint32_t> every(kRecords);
  for (std::uint32_t k = 0; k < kRecords; ++k) every[k] = k + 1;
  const std::string path = Write(Marked(kRecords, every));
  ScanOptions options = Options();
  options.chunkBytes = 16 * 74;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int trials = 0, cancelledTrials = 0;
  for (; trials < 3000 && std::chrono::steady_clock::now() < deadline; ++trials) {
    ScanSession session(path, kK, ScanMode::kFolded, 0, options);
    std::atomic<bool> go{false};
    const int spins = (trials * 7919) % 4000;
    std::thread canceller([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < spins; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
      session.Cancel();
    });
    std::uint32_t given = 0;
    go = true;
    while (session.Next()) ++given;
    canceller.join();
    const ScanCode code = session.status().code;
    ASSERT_TRUE(code == ScanCode::kCancelled || (code == ScanCode::kEndOfFile && given == kRecords))
        << "trial " << trials << ": " << given << " of " << kRecords << " given, then "
        << (code == ScanCode::kEndOfFile ? "the end" : session.status().message);
    if (code == ScanCode::kCancelled) ++cancelledTrials;
  }
  EXPECT_GT(cancelledTrials, 0) << "no cancel came during a scan in " << trials << " trials";
}

INSTANTIATE_TEST_SUITE_P(SerialAndParallel, ScanSessionEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Parallel" : "Serial";
                         });

// A child made by fork while the parent's scan runs on the pool's threads
// scans on threads of its own, which hold no buffer once its scan is
// closed, and the parent's scan goes on unharmed.
TEST_F(ScanSessionTest, AChildOfForkScansOnThreadsOfItsOwn) {
  std::vector<std::uint32_t> marked;
  for (std::uint32_t k = 7; k <= 3000; k += 13) marked.push_back(k);
  const std::string path = Write(Marked(3000, marked));
  const auto list = [&](ScanSession& session) {
    std::vector<std::uint32_t> found;
    while (auto record = session.Next()) found.push_back(*record);
    return found;
  };
  {
    ScanSession warmUp(path, kK, ScanMode::kFolded, 0, SmallSlices());
    ASSERT_EQ(list(warmUp), marked);  // the pool's threads are running
  }
  ScanSession parents(path, kK, ScanMode::kFolded, 0, SmallSlices());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(parents.Next());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool same = false;
    {
      // Closed at the end of the block: it waits for its helpers, which
      // must be the child's own threads.
      ScanSession childs(path, kK, ScanMode::kFolded, 0, SmallSlices());
      same = list(childs) == marked && childs.status().code == ScanCode::kEndOfFile;
    }
    // The parent's open scan is not the child's: its own close was the
    // last, and its threads let go of their buffers.
    for (int i = 0; i < 1000 && PoolBuffersHeld() != 0; ++i) usleep(10000);
    _exit(!same ? 1 : PoolBuffersHeld() != 0 ? 2 : 0);
  }
  // A child that hangs is ended after a generous while: the test fails.
  int status = 0;
  pid_t waited = 0;
  for (int i = 0; i < 3000 && waited == 0; ++i) {
    waited = waitpid(child, &status, WNOHANG);
    if (waited == 0) usleep(10000);
  }
  if (waited == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child's scan never ended";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(list(parents), std::vector<std::uint32_t>(marked.begin() + 20, marked.end()));
}

// The pool's threads keep their buffers while a scan is open, and let go
// of them once none is.
TEST_F(ScanSessionTest, PoolThreadsLetGoOfTheirBuffersOnceNoScanIsOpen) {
  const std::string path = Write(Marked(3000, {5, 2999}));
  {
    ScanSession stillOpen(path, kK, ScanMode::kFolded, 0);
    {
      ScanSession parallel(path, kK, ScanMode::kFolded, 0, SmallSlices());
      while (parallel.Next()) {
      }
    }
    ASSERT_GT(PoolBuffersHeld(), 0u);  // its helpers ran and kept theirs
  }
  // The idle threads are woken to let go; a generous while for them to run.
  for (int i = 0; i < 1000 && PoolBuffersHeld() != 0; ++i) usleep(10000);
  EXPECT_EQ(PoolBuffersHeld(), 0u);
}

// The time is the session's clock's, from the first Next to the end.
TEST_F(ScanSessionTest, SecondsComeFromItsClock) {
  const std::string path = Write(Marked(100, {50}));
  ScanOptions options = SmallReads();
  std::chrono::steady_clock::time_point now{};
  options.now = [&now] { return now += std::chrono::milliseconds(250); };
  ScanSession session(path, kK, ScanMode::kFolded, 0, options);
  EXPECT_EQ(session.seconds(), 0);
  while (session.Next()) {
  }
  const double ticks = std::chrono::duration<double>(now.time_since_epoch()).count() / 0.25;
  EXPECT_DOUBLE_EQ(session.seconds(), (ticks - 1) * 0.25);
  EXPECT_GT(session.seconds(), 0);
}

}  // namespace

}  // namespace fleetscan::searchkit
