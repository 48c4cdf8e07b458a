#include "searchkit/scanfile.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "searchkit/tests/every_isa.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

using scantest::DemoBytes;
using scantest::RecordStart;
using scantest::WriteBytes;
using testsupport::TemporaryFolder;

// The name each test's folder starts with.
constexpr char kFolderPrefix[] = "scanfile-test";

// Records per 32,640-byte chunk: 473 of 69 bytes, 441 of 74.
constexpr std::uint32_t kChunk69 = 473;
constexpr std::uint32_t kChunk74 = 441;

struct Placement {
  std::uint32_t record;  // 1-based; the text starts `offset` bytes into its window
  std::int64_t offset;   // may be negative, or beyond the window: it runs across
  std::string text;
};

struct Case {
  const char* name;
  std::uint32_t R, records;
  std::vector<Placement> texts;
  std::string s1, s2, s3, s4, mode;
  std::uint32_t start;
  std::uint32_t expected;
  unsigned char driverByte = 0;
};

constexpr std::uint32_t kD = 40;

std::vector<unsigned char> Build(const Case& c) {
  std::vector<unsigned char> bytes = DemoBytes(c.R, kD, c.records, '.', c.driverByte);
  for (const Placement& t : c.texts) {
    const std::uint64_t at = RecordStart(c.R, kD, t.record) + t.offset;
    std::memcpy(bytes.data() + at, t.text.data(), t.text.size());
  }
  return bytes;
}

// Each case runs with every instruction set the processor has.
class ScanFileTest : public scantest::EveryIsaTest {
 protected:
  std::string Write(const std::vector<unsigned char>& bytes, const char* name = "DEMOFILE.DAT") {
    const std::string path = dir_.PathOf(name);
    WriteBytes(path, bytes);
    return path;
  }
  TemporaryFolder dir_{kFolderPrefix};
};

const std::string k30(30, 'q');

const Case kCases[] = {
    {"one byte, last of a chunk, folded", 69, 1000, {{kChunk69, 68, "Q"}}, "q", "q", "q", "q", "All", 0, kChunk69},
    {"one byte, last of a chunk, exact", 69, 1000, {{kChunk69, 68, "Q"}}, "Q", "Q", "Q", "Q", "", 0, kChunk69},
    {"exact mode misses the other case", 69, 1000, {{kChunk69, 68, "Q"}}, "q", "q", "q", "q", "x", 0, 0},
    {"one byte, last of a window", 74, 10, {{5, 73, "Q"}}, "q", "q", "q", "q", "a", 0, 5},
    {"string 2 in the window's last byte", 74, 10, {{5, 0, "K"}, {5, 73, "Q"}}, "K", "q", "K", "K", "All", 0, 5},
    {"string 2 just past the window", 74, 10, {{5, 0, "K"}, {6, 0, "Q"}}, "K", "q", "K", "K", "All", 0, 0},
    {"occurrence ending the window belongs to it", 74, 10, {{5, 71, "ABC"}, {5, 0, "X"}}, "abc", "x", "x", "x", "All", 0, 5},
    {"and is tested with its own window", 74, 10, {{5, 71, "ABC"}, {6, 0, "X"}}, "abc", "x", "x", "x", "All", 0, 0},
    {"crossing into the next window", 69, 10, {{5, 66, "ABCDEF"}}, "ABCDEF", "ABCDEF", "ABCDEF", "ABCDEF", "All", 0, 5},
    {"crossing, string 2 only in the next", 69, 10, {{5, 66, "ABCDEF"}, {6, 10, "X"}}, "ABCDEF", "X", "", "", "All", 0, 0},
    {"crossing, string 2 in its own", 69, 10, {{5, 66, "ABCDEF"}, {5, 10, "X"}}, "ABCDEF", "X", "", "", "All", 0, 5},
    {"crossing a chunk's end", 69, 1000, {{kChunk69, 66, "ABCDEF"}}, "abcdef", "abcdef", "abcdef", "abcdef", "All", 0, kChunk69},
    {"crossing a chunk's end, later chunks", 74, 2000, {{3 * kChunk74 + 7, 70, "ABCDEF"}}, "abcdef", "", "", "", "All", 7, 3 * kChunk74 + 7},
    {"string 3 crossing a chunk's end", 69, 1000, {{kChunk69, 0, "K"}, {kChunk69, 55, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"}}, "K", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "", "", 0, kChunk69},
    {"chunk's last window lacking string 2", 69, 1000, {{kChunk69, 66, "ABCDEF"}, {kChunk69 + 1, 0, "X"}}, "abcdef", "x", "", "", "All", 0, 0},
    {"start 0 begins with record 1", 69, 10, {{1, 0, "K"}, {3, 5, "K"}}, "K", "K", "K", "K", "All", 0, 1},
    {"start k continues with k + 1", 69, 10, {{1, 0, "K"}, {3, 5, "K"}}, "K", "K", "K", "K", "All", 1, 3},
    {"start at the last record", 69, 10, {{10, 0, "K"}}, "K", "K", "K", "K", "All", 10, 0},
    {"start beyond the file", 69, 10, {{10, 0, "K"}}, "K", "K", "K", "K", "All", UINT32_MAX, 0},
    {"record without string 2 passed over", 69, 10, {{2, 0, "K"}, {4, 0, "K"}, {4, 30, "Z"}}, "K", "Z", "K", "K", "All", 0, 4},
    // "Z", the rarer, leads; its window 3 fails, and window 4 is then
    // searched from its first byte on.
    {"the window after a failed one, from its first byte", 69, 10,
     {{1, 9, "K"}, {2, 9, "K"}, {3, 5, "Z"}, {4, 0, "Z"}, {4, 9, "K"}, {5, 9, "K"}, {6, 9, "K"}},
     "K", "Z", "", "", "All", 0, 4},
    {"folded: small letters find capitals", 69, 10, {{3, 0, "ABC"}}, "abc", "abc", "abc", "abc", "All", 0, 3},
    {"folded: mixed case", 69, 10, {{3, 0, "aBc"}}, "AbC", "", "", "", "a", 0, 3},
    {"exact: only the same bytes", 69, 10, {{3, 0, "ABC"}, {7, 0, "abc"}}, "abc", "", "", "", "Exact", 0, 7},
    {"folded: a blank matches a zero driver byte", 74, 10, {{3, 66, "END"}}, "end  ", "", "", "", "All", 0, 3},
    {"exact: a blank is not a zero byte", 74, 10, {{3, 66, "END"}}, "END  ", "", "", "", "", 0, 0},
    {"folded: commercial at with grave accent", 69, 10, {{3, 8, "@x"}}, "`X", "", "", "", "All", 0, 3},
    {"folded: digits with control bytes", 69, 10, {{3, 8, "\x12\x14"}}, "24", "", "", "", "All", 0, 3},
    {"empty strings 2 to 4 are met", 69, 10, {{4, 0, "K"}}, "K", "", "", "", "All", 0, 4},
    {"empty string 1 gives 0", 69, 10, {{4, 0, "K"}}, "", "K", "K", "K", "All", 0, 0},
    {"empty mode is exact", 69, 10, {{4, 0, "K"}}, "k", "", "", "", "", 0, 0},
    {"string of 30 bytes", 69, 10, {{4, 30, k30}}, k30, k30, "", "", "All", 0, 4},
    {"string of 31 bytes is refused", 69, 10, {{4, 30, k30 + "q"}}, k30 + "q", "", "", "", "All", 0, 0},
    {"string 4 of 31 bytes is refused", 69, 10, {{4, 30, k30 + "q"}}, "q", "", "", k30 + "q", "All", 0, 0},
    {"mode text of 10", 69, 10, {{4, 0, "K"}}, "k", "", "", "", "All folded", 0, 4},
    {"mode text of 11 is refused", 69, 10, {{4, 0, "K"}}, "k", "", "", "", "All folded.", 0, 0},
    {"slot length at its limit", 32640, 3, {{2, 32000, "K"}}, "K", "", "", "", "All", 0, 2},
    {"bytes past the end never match", 74, 3, {{3, 72, "AB"}}, "ABC", "", "", "", "All", 0, 0},
};

TEST_P(ScanFileTest, EdgeCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(Build(c));
    EXPECT_EQ(SCANFILE(path.c_str(), c.s1.c_str(), c.s2.c_str(), c.s3.c_str(),
                       c.s4.c_str(), c.mode.c_str(), c.start),
              c.expected);
  }
}

// The resume convention yields every match once, in file order.
TEST_P(ScanFileTest, ResumeListsEveryMatchInOrder) {
  std::vector<unsigned char> bytes = DemoBytes(69, kD, 2000);
  const std::vector<std::uint32_t> planted = {1, 2, 473, 474, 1999, 2000};
  for (std::uint32_t k : planted) bytes[RecordStart(69, kD, k) + 68] = 'z';
  const std::string path = Write(bytes);
  std::vector<std::uint32_t> found;
  for (std::uint32_t r = 0; (r = SCANFILE(path.c_str(), "Z", "Z", "Z", "Z", "All", r)) != 0;) {
    found.push_back(r);
  }
  EXPECT_EQ(found, planted);
}

// Nothing an earlier call left in the buffer is taken for file data.
TEST_P(ScanFileTest, LeftoversOfAnEarlierCallNeverMatch) {
  const std::string full = Write(DemoBytes(69, kD, 1000, 'C', 'C'), "full");
  ASSERT_EQ(SCANFILE(full.c_str(), "CCC", "", "", "", "", 0), 1u);
  ASSERT_EQ(SCANFILE(full.c_str(), "D", "", "", "", "", 0), 0u);
  std::vector<unsigned char> bytes = DemoBytes(69, kD, 2);
  bytes.resize(bytes.size() - 10);  // the last window is cut short
  bytes[bytes.size() - 2] = 'A';
  bytes[bytes.size() - 1] = 'B';
  const std::string small = Write(bytes, "small");
  EXPECT_EQ(SCANFILE(small.c_str(), "AB", "", "", "", "", 0), 2u);
  EXPECT_EQ(SCANFILE(small.c_str(), "ABC", "", "", "", "", 0), 0u);
  EXPECT_EQ(SCANFILE(small.c_str(), "B", "C", "", "", "", 0), 0u);
  // A file that ends with a whole chunk: nothing after it to read on into,
  // though the buffer still begins with the chunk's "C".
  bytes = DemoBytes(69, kD, kChunk69);
  bytes[RecordStart(69, kD, 1)] = 'C';
  bytes[bytes.size() - 2] = 'A';
  bytes[bytes.size() - 1] = 'B';
  const std::string oneChunk = Write(bytes, "one chunk");
  EXPECT_EQ(SCANFILE(oneChunk.c_str(), "AB", "", "", "", "", 0), kChunk69);
  EXPECT_EQ(SCANFILE(oneChunk.c_str(), "ABC", "", "", "", "", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryIsa, ScanFileTest, scantest::kEveryIsa, scantest::IsaName);

// A header the scan cannot trust gives 0; the same file with a sound header
// finds the planted record.
TEST(ScanFileHeader, HostileHeaders) {
  constexpr std::size_t kWhole = SIZE_MAX;
  TemporaryFolder dir{kFolderPrefix};
  const std::string path = dir.PathOf("DEMOFILE.DAT");
  struct Header {
    const char* name;
    std::uint32_t R, D;
    std::size_t size;  // the file is cut to this many bytes
    std::uint32_t expected;
  } const headers[] = {
      {"sound", 69, 0, kWhole, 1},
      {"empty file", 69, 0, 0, 0},
      {"24 bytes of header", 69, 0, 24, 0},
      {"25 bytes of header", 69, 0, 25, 1},
      {"slot length 0", 0, 0, kWhole, 0},
      {"slot length 68", 68, 0, kWhole, 0},
      {"slot length 32,641", 32641, 0, kWhole, 0},
      {"slot length 65,535", 65535, 0, kWhole, 0},
      {"data offset 65,530", 69, 65530, kWhole, 1},
      {"data offset 65,531", 69, 65531, kWhole, 0},
      {"data offset 65,535", 69, 65535, kWhole, 0},
  };
  for (const Header& h : headers) {
    SCOPED_TRACE(h.name);
    // Record 1 begins at D + 5; with D = 0 it lies inside the 25 header
    // bytes, which the scan reads as data too.
    std::vector<unsigned char> bytes(std::max<std::size_t>(25, h.D + 5 + 69 * 3), '.');
    scantest::SetHeader(bytes, h.R, h.D);
    bytes[h.D + 5 + 2] = 'K';
    bytes.resize(std::min(bytes.size(), h.size));
    WriteBytes(path, bytes);
    EXPECT_EQ(SCANFILE(path.c_str(), "K", "", "", "", "All", 0), h.expected);
  }
}

TEST(ScanFileOpen, WhatCannotBeScannedGivesZero) {
  TemporaryFolder dir{kFolderPrefix};
  EXPECT_EQ(SCANFILE(dir.PathOf("missing").c_str(), "K", "", "", "", "All", 0), 0u);
  EXPECT_EQ(SCANFILE(dir.PathOf("").c_str(), "K", "", "", "", "All", 0), 0u);  // the folder
  // A FIFO with no writer: the open must not wait for one.
  const std::string fifo = dir.PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(SCANFILE(fifo.c_str(), "K", "", "", "", "All", 0), 0u);
  // Null texts are out of range like over-long ones.
  EXPECT_EQ(SCANFILE(nullptr, "K", "", "", "", "All", 0), 0u);
  EXPECT_EQ(SCANFILE(fifo.c_str(), "K", nullptr, "", "", "All", 0), 0u);
}

// A name up to the platform's path limit is used whole; a longer one is
// refused, never cut (cut, this one would name the file).
TEST(ScanFileOpen, NameOverThePathLimitIsRefused) {
  TemporaryFolder dir{kFolderPrefix};
  std::vector<unsigned char> bytes = DemoBytes(69, kD, 3);
  bytes[RecordStart(69, kD, 2)] = 'K';
  WriteBytes(dir.PathOf("f"), bytes);
  std::string name = dir.PathOf("");
  while (name.size() + 1 < PATH_MAX - 1) name += name.size() % 2 == 0 ? "./" : "/";
  name.resize(PATH_MAX - 2);
  name += "f";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(PATH_MAX - 1));
  EXPECT_EQ(SCANFILE(name.c_str(), "K", "", "", "", "All", 0), 2u);
  EXPECT_EQ(SCANFILE((name + "x").c_str(), "K", "", "", "", "All", 0), 0u);
}

// Offsets beyond 4 GiB: the seek lands on the right record. A sparse file
// keeps this cheap.
TEST(ScanFileOffsets, FileOver4GiB) {
  TemporaryFolder dir{kFolderPrefix};
  const std::string path = dir.PathOf("big");
  constexpr std::uint32_t kTarget = 65'000'000;  // begins past 4.48 GB
  constexpr std::uint32_t kRecords = kTarget + 100;
  WriteBytes(path, DemoBytes(69, kD, 0));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(RecordStart(69, kD, kRecords + 1))), 0);
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "ZEBRA", 5, static_cast<off_t>(RecordStart(69, kD, kTarget) + 39)), 5);
  ASSERT_EQ(close(fd), 0);
  EXPECT_EQ(SCANFILE(path.c_str(), "zebra", "", "", "", "All", kTarget - 1), kTarget);
  EXPECT_EQ(SCANFILE(path.c_str(), "zebra", "", "", "", "All", kTarget - 1000), kTarget);
  EXPECT_EQ(SCANFILE(path.c_str(), "zebra", "", "", "", "All", kTarget), 0u);
}

// Record numbers are 32-bit: a window past record 4,294,967,295 is never
// returned, though a file of the layout can hold it.
TEST(ScanFileOffsets, NoRecordNumberPastTheLast) {
  TemporaryFolder dir{kFolderPrefix};
  const std::string path = dir.PathOf("huge");
  WriteBytes(path, DemoBytes(69, kD, 0));
  const auto end = static_cast<off_t>(RecordStart(69, kD, 0) + ((std::uint64_t{1} << 32) + 1) * 69);
  if (truncate(path.c_str(), end) != 0) GTEST_SKIP() << "the file system takes no 296 GB file";
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto put = [&](std::uint64_t record, const char* text) {
    const auto at = static_cast<off_t>(RecordStart(69, kD, 1) + (record - 1) * 69);
    return pwrite(fd, text, std::strlen(text), at) == static_cast<ssize_t>(std::strlen(text));
  };
  ASSERT_TRUE(put(std::uint64_t{UINT32_MAX}, "LAST"));
  ASSERT_TRUE(put(std::uint64_t{UINT32_MAX} + 2, "ZEBRA LAST"));  // would wrap to 1
  ASSERT_EQ(close(fd), 0);
  EXPECT_EQ(SCANFILE(path.c_str(), "last", "", "", "", "All", UINT32_MAX - 1), UINT32_MAX);
  EXPECT_EQ(SCANFILE(path.c_str(), "zebra", "", "", "", "All", UINT32_MAX - 1), 0u);
}

}  // namespace

}  // namespace fleetscan::searchkit
