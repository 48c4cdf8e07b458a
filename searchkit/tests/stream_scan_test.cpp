// The stream scan's own ways: a real pipe, a stream that ends short of the
// size its writer's header gives or runs on past it, the record last given,
// reads that fail or are interrupted, and the header's faults in a file
// scan's words. (Its matches against the reference: the differential test.)
#include "searchkit/stream_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

using scantest::DemoBytes;
using scantest::RecordStart;

constexpr std::uint32_t kR = 74, kD = 40;
constexpr const char* kName = "standard input";

// `records` records of kR bytes with "K" at the head of each in `marked`.
std::vector<unsigned char> Marked(std::uint32_t records, const std::vector<std::uint32_t>& marked) {
  std::vector<unsigned char> bytes = DemoBytes(kR, kD, records);
  for (std::uint32_t k : marked) bytes[RecordStart(kR, kD, k)] = 'K';
  return bytes;
}

// A stream of `bytes` through the read seam; `fault` may fail a read.
struct MemoryStream {
  const std::vector<unsigned char>& bytes;
  std::size_t at = 0;
  std::function<int(std::size_t at)> fault = {};  // errno to fail with, or 0

  StreamOptions Options(std::size_t chunkBytes = 0) {
    StreamOptions options;
    options.chunkBytes = chunkBytes;
    options.read = [this](int, void* to, std::size_t count) -> ssize_t {
      if (fault) {
        if (const int error = fault(at); error != 0) {
          errno = error;
          return -1;
        }
      }
      const std::size_t got = std::min(count, bytes.size() - at);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), got, static_cast<unsigned char*>(to));
      at += got;
      return static_cast<ssize_t>(got);
    };
    return options;
  }
};

std::vector<std::uint32_t> All(StreamScan& scan) {
  std::vector<std::uint32_t> found;
  while (const std::optional<std::uint32_t> record = scan.Next()) found.push_back(*record);
  return found;
}

const std::string_view kK[] = {"k"};

TEST(StreamScanTest, ScansAPipeAsTheFileIsScanned) {
  // More than a pipe holds, so the writer waits for the scan.
  const std::vector<unsigned char> bytes = Marked(20000, {1, 2, 443, 9999, 20000});
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = write(ends[1], bytes.data() + at, std::min<std::size_t>(5000, bytes.size() - at));
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    close(ends[1]);
  });
  StreamScan scan(ends[0], kName, {}, kK, ScanMode::kFolded, 1);
  EXPECT_EQ(All(scan), (std::vector<std::uint32_t>{2, 443, 9999, 20000}));
  writer.join();
  close(ends[0]);
  EXPECT_EQ(scan.status().code, ScanCode::kEndOfFile);
  EXPECT_EQ(scan.bytesRead(), bytes.size());
  EXPECT_FALSE(scan.extended());
  EXPECT_EQ(scan.threads(), 1u);
}

// A stream that comes in pieces gives the file scan's matches with the
// same fields, and each match as soon as its window and the bytes after it
// that a string may run into have come: before the piece after them.
TEST(StreamScanTest, GivesEachMatchOnceItsWindowHasCome) {
  testsupport::TemporaryFolder dir{"stream-scan"};
  const std::vector<unsigned char> bytes = scantest::VariedBytes(kR, kD, 3000, true);
  const std::string path = dir.PathOf("DEMOFILE.DAT");
  scantest::WriteBytes(path, bytes);
  const std::string_view q[] = {"q"};
  ScanOptions serial;
  serial.threads = 1;
  ScanSession file(path, q, ScanMode::kFolded, 0, serial);
  std::vector<std::uint32_t> expected(3000);
  const std::unique_ptr<char[][layout::kRecordLength]> expectedFields(new char[3000][layout::kRecordLength]);
  expected.resize(file.NextRecords(expected.data(), expectedFields.get(), expected.size()));
  ASSERT_EQ(expected.size(), 1000u);

  for (const std::size_t piece : {std::size_t{1}, std::size_t{68}, std::size_t{69}, std::size_t{70},
                                  std::size_t{40000}}) {
    SCOPED_TRACE(testing::Message() << "pieces of " << piece);
    MemoryStream stream{bytes};
    StreamOptions options = stream.Options();
    // A read never runs into a piece that has not come yet.
    options.read = [&stream, inner = options.read, piece](int fd, void* to, std::size_t count) {
      return inner(fd, to, std::min(count, piece - stream.at % piece));
    };
    StreamScan scan(-1, kName, {}, q, ScanMode::kFolded, 0, options);
    std::vector<std::uint32_t> got;
    std::uint32_t records[16];
    char fields[16][layout::kRecordLength];
    while (const std::size_t count = scan.NextRecords(records, fields, 16)) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = got.size();
        got.push_back(records[i]);
        ASSERT_LT(k, expected.size());
        EXPECT_EQ(std::string(fields[i], layout::kRecordLength),
                  std::string(expectedFields[k], layout::kRecordLength))
            << "record " << records[i];
        const std::uint64_t needed = std::min<std::uint64_t>(
            bytes.size(), RecordStart(kR, kD, records[i]) + kR + kMaxStringLength - 1);
        EXPECT_LE(stream.at, (needed + piece - 1) / piece * piece) << "record " << records[i] << " came late";
      }
    }
    EXPECT_EQ(scan.status().code, ScanCode::kEndOfFile);
    EXPECT_EQ(got, expected);
  }
}

TEST(StreamScanTest, StopsAtTheSizeItWasGivenAndTellsOfMore) {
  const std::vector<unsigned char> bytes = Marked(10, {3, 7, 9});
  struct Case {
    const char* what;
    std::uint32_t records;  // as the writer's header has them
    std::vector<std::uint32_t> found;
    std::uint64_t read;
    bool extended;
  };
  const std::uint64_t size = bytes.size();
  const Case cases[] = {
      {"whole", 10, {3, 7, 9}, size, false},
      // Records 8 to 10 are no records of a file of 7: never given, and
      // only one byte of them is read.
      {"extended", 7, {3, 7}, RecordStart(kR, kD, 8) + 1, true},
      {"truncated", 12, {3, 7, 9}, size, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream{bytes};
    StreamOptions options = stream.Options(kR);
    options.size = RecordStart(kR, kD, c.records + 1);
    StreamScan scan(-1, kName, {}, kK, ScanMode::kFolded, 0, options);
    EXPECT_EQ(All(scan), c.found);
    EXPECT_EQ(scan.status().code, ScanCode::kEndOfFile);
    EXPECT_EQ(scan.bytesRead(), c.read);
    EXPECT_EQ(scan.extended(), c.extended);
  }
}

TEST(StreamScanTest, KeepsTheFieldsOfTheRecordLastGiven) {
  std::vector<unsigned char> bytes = Marked(6, {2, 6});
  const std::string fields = "KODEName of two";
  std::copy(fields.begin(), fields.end(), bytes.begin() + static_cast<std::ptrdiff_t>(RecordStart(kR, kD, 2)));
  bytes.resize(RecordStart(kR, kD, 6) + 10);  // the last record cut short
  MemoryStream stream{bytes};
  StreamScan scan(-1, kName, {}, kK, ScanMode::kFolded, 0, stream.Options(kR));
  char record[layout::kRecordLength];

  ASSERT_EQ(scan.Next(), 2u);
  ASSERT_FALSE(scan.ReadRecord(2, record).failed());
  EXPECT_EQ(std::string(record, fields.size()), fields);
  EXPECT_EQ(std::string(record + fields.size(), layout::kRecordLength - fields.size()),
            std::string(layout::kRecordLength - fields.size(), '.'));
  const ScanStatus other = scan.ReadRecord(1, record);
  EXPECT_EQ(other.code, ScanCode::kArgument);
  EXPECT_EQ(other.message, "standard input: record 1 has gone by: a stream keeps only the last match");

  ASSERT_EQ(scan.Next(), 6u);
  ASSERT_FALSE(scan.ReadRecord(6, record).failed());
  EXPECT_EQ(std::string(record, 10), "K.........");
  EXPECT_EQ(std::string(record + 10, layout::kRecordLength - 10), std::string(layout::kRecordLength - 10, ' '));
  EXPECT_EQ(scan.ReadRecord(2, record).code, ScanCode::kArgument) << "record 2 has gone";
}

TEST(StreamScanTest, AReadErrorEndsTheScanWithTheSystemsReason) {
  const std::vector<unsigned char> bytes = Marked(400, {1, 399});
  MemoryStream stream{bytes};
  int interruptions = 0;
  std::size_t failedAt = 0;
  // Interrupted and "try again" reads are read again; an I/O error ends it.
  stream.fault = [&](std::size_t at) {
    if (at == 0 && interruptions < 2) return ++interruptions == 1 ? EINTR : EAGAIN;
    if (at < RecordStart(kR, kD, 200)) return 0;
    failedAt = at;
    return EIO;
  };
  // Ready at once, for the wait after "try again"; the seam reads.
  const int ready = open("/dev/null", O_RDONLY | O_CLOEXEC);
  StreamScan scan(ready, kName, {}, kK, ScanMode::kFolded, 0, stream.Options(kR * 10));
  EXPECT_EQ(All(scan), std::vector<std::uint32_t>{1});
  close(ready);
  EXPECT_EQ(scan.status().code, ScanCode::kRead);
  EXPECT_EQ(scan.status().systemError, EIO);
  EXPECT_EQ(scan.status().message,
            "standard input: read error at offset " + std::to_string(failedAt) + ": Input/output error");
  EXPECT_EQ(interruptions, 2);
}

TEST(StreamScanTest, WhatCannotBeScannedSaysWhatAFileScanSays) {
  testsupport::TemporaryFolder dir{"stream-scan"};
  std::vector<unsigned char> badSlot = DemoBytes(kR, kD, 3);
  scantest::SetHeader(badSlot, 40000, kD);
  std::vector<unsigned char> badOffset = DemoBytes(kR, kD, 3);
  scantest::SetHeader(badOffset, kR, 65531);
  const std::vector<unsigned char> cases[] = {{}, std::vector<unsigned char>(24, 'x'), badSlot, badOffset};
  for (const std::vector<unsigned char>& bytes : cases) {
    const std::string path = dir.PathOf(kName);
    scantest::WriteBytes(path, bytes);
    ScanSession file(path, kK, ScanMode::kFolded, 0);
    ASSERT_EQ(file.status().code, ScanCode::kFormat);
    MemoryStream stream{bytes};
    StreamScan scan(-1, path, {}, kK, ScanMode::kFolded, 0, stream.Options());
    EXPECT_EQ(scan.Next(), std::nullopt);
    EXPECT_EQ(scan.status().code, ScanCode::kFormat);
    EXPECT_EQ(scan.status().message, file.status().message);
  }
  // The arguments, before anything is read.
  const std::string_view none[] = {""};
  MemoryStream stream{cases[2]};
  StreamScan scan(-1, kName, {}, none, ScanMode::kFolded, 0, stream.Options());
  EXPECT_EQ(scan.Next(), std::nullopt);
  EXPECT_EQ(scan.status().message, "standard input: the first search string is empty");
  EXPECT_EQ(stream.at, 0u);
}

// Also the matches of the chunk in hand: records 1 and 2 are read together.
TEST(StreamScanTest, ACancelStopsTheScan) {
  const std::vector<unsigned char> bytes = Marked(400, {1, 2, 399});
  MemoryStream stream{bytes};
  StreamScan scan(-1, kName, {}, kK, ScanMode::kFolded, 0, stream.Options(kR * 10));
  EXPECT_EQ(scan.Next(), 1u);
  scan.Cancel();
  EXPECT_EQ(scan.Next(), std::nullopt);
  EXPECT_EQ(scan.status().code, ScanCode::kCancelled);
  EXPECT_LT(stream.at, bytes.size());
}

}  // namespace

}  // namespace fleetscan::searchkit
