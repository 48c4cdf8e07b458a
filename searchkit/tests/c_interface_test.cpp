// The C interface's codes and messages: each way to fail, the end, a
// cancel, and the calls made out of turn.
#include "fleetscan/searchkit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "searchkit/scanfile.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

// DemoBytes and RecordStart are given this same value, as they are the same 74, so that the
// offsets the tests compute fall on the bytes the fixture built.
constexpr std::uint32_t kD = 40;

// `text` with blanks after it to `width` bytes, as the file's fields are.
std::string Padded(std::string text, std::size_t width) {
  // resize also cuts a text longer than `width`, so the result has exactly that length. "CAF\xc9
  // QUAI" is 9 bytes, as \xc9 is one byte, and gets 6 blanks to fill a 15-byte name.
  text.resize(width, ' ');
  return text;
}

// googletest builds a new fixture for each test, so the file is written afresh each time. That
// lets one test truncate it and another rename a file over it without upsetting the rest.
class CInterfaceTest : public ::testing::Test {
 protected:
  CInterfaceTest() {
    // The tests count on these 200 records holding no "q" or "Q" but the ones planted below, and
    // on a "." in each record left as generated.
    bytes_ = scantest::DemoBytes(74, kD, 200);
    for (std::uint32_t k : {3u, 150u}) bytes_[scantest::RecordStart(74, kD, k) + 10] = 'Q';
    // Record 150's fields, Latin-1 and blank-padded, as a writer leaves them.
    const std::string fields = std::string("X150") + Padded("CAF\xc9 QUAI", FSK_NAME_WIDTH) +
                               Padded("0150", FSK_NUMBER_WIDTH) + Padded("TEA KETTLE", FSK_PURCH_WIDTH);
    // This overwrites the "Q" just planted at byte 10 of record 150. The record still matches "q"
    // through the "Q" of "QUAI", at byte 9: four code bytes, then four letters and a blank. It
    // also removes the record's ".", on which the batch test relies.
    std::memcpy(&bytes_[scantest::RecordStart(74, kD, 150)], fields.data(), FSK_RECORD_LENGTH);
    path_ = dir_.PathOf("DEMOFILE.DAT");
    scantest::WriteBytes(path_, bytes_);
  }
  // The file's field bytes of record `k`.
  std::string FieldsOf(std::uint32_t k) const {
    // Taken from the bytes in memory, not from the file, so a comparison with what the library
    // read back checks the library's reading.
    const auto* first = &bytes_[scantest::RecordStart(74, kD, k)];
    return std::string(first, first + FSK_RECORD_LENGTH);
  }
  std::vector<unsigned char> bytes_;
  testsupport::TemporaryFolder dir_{"c-interface-test"};
  std::string path_;
};

TEST_F(CInterfaceTest, OpenFailuresGiveTheirCodeAndNoScan) {
  // One byte over the 30 a search string may have.
  const std::string tooLong(31, 'q');
  const std::string empty = dir_.PathOf("empty");
  scantest::WriteBytes(empty, {});
  const std::string missing = dir_.PathOf("missing");
  const char* const q[] = {"q"};
  const char* const five[] = {"q", "q", "q", "q", "q"};
  const char* const nullString[] = {"q", nullptr};
  const char* const overLong[] = {tooLong.c_str()};
  const char* const emptyFirst[] = {"", "q"};
  struct Case {
    const char* name;
    const char* file;
    const char* const* strings;
    size_t count;
    int code;
    // Only the start is compared, since the rest may hold system wording. Failures tied to the
    // file or to a string's length start with the path; the other argument failures start with the
    // complaint itself.
    const char* message;  // the start of fsk_last_open_error()
  } const cases[] = {
      {"missing file", missing.c_str(), q, 1, FSK_ERR_OPEN, missing.c_str()},
      {"empty file", empty.c_str(), q, 1, FSK_ERR_FORMAT, empty.c_str()},
      {"no file name", nullptr, q, 1, FSK_ERR_ARGUMENT, "no file name"},
      {"no strings", path_.c_str(), nullptr, 1, FSK_ERR_ARGUMENT, "from 1 to 4"},
      {"zero strings", path_.c_str(), q, 0, FSK_ERR_ARGUMENT, "from 1 to 4"},
      {"five strings", path_.c_str(), five, 5, FSK_ERR_ARGUMENT, "from 1 to 4"},
      {"a null string", path_.c_str(), nullString, 2, FSK_ERR_ARGUMENT, "a search string"},
      {"31 bytes", path_.c_str(), overLong, 1, FSK_ERR_ARGUMENT, path_.c_str()},
      {"empty first", path_.c_str(), emptyFirst, 2, FSK_ERR_ARGUMENT, path_.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null value beforehand makes the null check below meaningful: a failed open must itself
    // clear the caller's pointer.
    fsk_scan* scan = reinterpret_cast<fsk_scan*>(&scan);  // not left as it was
    EXPECT_EQ(fsk_scan_open(&scan, c.file, c.strings, c.count, 1, 0), c.code);
    EXPECT_EQ(scan, nullptr);
    // With a start position of 0, rfind can match only at index 0, so this is a prefix test.
    EXPECT_EQ(std::string(fsk_last_open_error()).rfind(c.message, 0), 0u) << fsk_last_open_error();
  }
  EXPECT_EQ(fsk_scan_open(nullptr, path_.c_str(), q, 1, 1, 0), FSK_ERR_ARGUMENT);
}

TEST_F(CInterfaceTest, NextListsThenEndsAndStaysEnded) {
  // The empty second string is a condition met anyway, so the matches are those of "q" alone.
  const char* const q[] = {"q", ""};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 2, 1, 0), 0);
  EXPECT_STREQ(fsk_last_open_error(), "");
  // The thread count is accepted here because no fsk_scan_next has run yet; the same call after
  // the first match is refused.
  EXPECT_EQ(fsk_scan_set_threads(scan, 1), 0);
  std::uint32_t record = 0;
  EXPECT_EQ(fsk_scan_next(scan, &record), 1);
  EXPECT_EQ(record, 3u);
  EXPECT_EQ(fsk_scan_set_threads(scan, 2), FSK_ERR_ARGUMENT);  // too late
  EXPECT_EQ(fsk_scan_next(scan, &record), 1);
  EXPECT_EQ(record, 150u);
  EXPECT_EQ(fsk_scan_next(scan, &record), 0);
  EXPECT_EQ(fsk_scan_next(scan, &record), 0);
  EXPECT_EQ(fsk_scan_next(scan, nullptr), FSK_ERR_ARGUMENT);
  EXPECT_STREQ(fsk_scan_message(scan), "");
  // The records alone take 200 * 74 = 14800 bytes. The count must exceed that because the header
  // is read too.
  EXPECT_GT(fsk_scan_bytes_read(scan), 200u * 74);
  EXPECT_GE(fsk_scan_seconds(scan), 0);
  fsk_scan_close(scan);
  fsk_scan_close(nullptr);
}

TEST_F(CInterfaceTest, ExactModeAndCancel) {
  const char* const q[] = {"q"};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 1, 0, 0), 0);
  std::uint32_t record;
  EXPECT_EQ(fsk_scan_next(scan, &record), 0);  // "Q" only folded
  fsk_scan_close(scan);
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 1, 1, 0), 0);
  fsk_scan_cancel(scan);
  EXPECT_EQ(fsk_scan_next(scan, &record), FSK_CANCELLED);
  EXPECT_EQ(fsk_scan_next(scan, &record), FSK_CANCELLED);
  EXPECT_EQ(std::string(fsk_scan_message(scan)), path_ + ": the scan was cancelled");
  fsk_scan_close(scan);
  fsk_scan_cancel(nullptr);
}

TEST_F(CInterfaceTest, Scanfile) {
  // The start record is itself left out: from 3 on, the next match is 150, not 3 again.
  EXPECT_EQ(fsk_scanfile(path_.c_str(), "q", "q", "q", "q", "All", 3), 150u);
  EXPECT_EQ(fsk_scanfile(path_.c_str(), "q", "q", "q", "q", "All", 0),
            SCANFILE(path_.c_str(), "q", "q", "q", "q", "All", 0));
  EXPECT_EQ(fsk_scanfile(nullptr, "q", "q", "q", "q", "All", 0), 0u);
}

// The header's version is the library's.
TEST(CInterfaceVersion, MacrosAgreeWithTheLibrary) {
  char header[32];
  std::snprintf(header, sizeof header, "%d.%d.%d", FSK_VERSION_MAJOR, FSK_VERSION_MINOR, FSK_VERSION_PATCH);
  EXPECT_STREQ(fsk_version(), header);
  EXPECT_STREQ(FSK_VERSION, header);
  EXPECT_EQ(FSK_VERSION_NUMBER, FSK_VERSION_MAJOR * 10000 + FSK_VERSION_MINOR * 100 + FSK_VERSION_PATCH);
  EXPECT_GE(FSK_VERSION_MAJOR, 1);
}

// A match's fields, and any other record's, come as the file's bytes; a
// record the file lacks or a file changed since the open is a failure of
// that call alone, with its message.
TEST_F(CInterfaceTest, RecordGivesTheFieldsOfTheScannedFile) {
  // Both matches are taken first, so the scan stands at record 150 when the fields are asked for.
  const char* const q[] = {"q"};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 1, 1, 0), 0);
  std::uint32_t record = 0;
  ASSERT_EQ(fsk_scan_next(scan, &record), 1);
  ASSERT_EQ(fsk_scan_next(scan, &record), 1);
  ASSERT_EQ(record, 150u);
  fsk_record fields;
  ASSERT_EQ(fsk_scan_record(scan, record, &fields), 0);
  // The fields are fixed-width and carry no terminating zero, so each string is built with an
  // explicit length.
  EXPECT_EQ(std::string(fields.code, sizeof fields.code), "X150");
  EXPECT_EQ(std::string(fields.name, sizeof fields.name), "CAF\xc9 QUAI      ");
  EXPECT_EQ(std::string(fields.number, sizeof fields.number), "0150                ");
  EXPECT_EQ(std::string(fields.purch, sizeof fields.purch), "TEA KETTLE                    ");
  // The first and last records, neither of them a match: unlike a StreamScan, this call isn't
  // limited to the last record given.
  for (std::uint32_t k : {1u, 200u}) {
    ASSERT_EQ(fsk_scan_record(scan, k, &fields), 0);
    // Reading the struct as one run of bytes also checks its layout: padding between the fields
    // would make it differ from FieldsOf in length or content.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fields), sizeof fields), FieldsOf(k));
  }
  EXPECT_STREQ(fsk_scan_message(scan), "");

  struct Case {
    const char* name;
    std::uint32_t record;
    int code;
    const char* message;
  } const cases[] = {
      {"record 0", 0, FSK_ERR_ARGUMENT, "has no record 0"},
      {"past the last", 201, FSK_ERR_ARGUMENT, "has no record 201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fsk_scan_record(scan, c.record, &fields), c.code);
    EXPECT_EQ(std::string(fsk_scan_message(scan)), path_ + ": " + c.message);
  }
  EXPECT_EQ(fsk_scan_record(scan, 1, nullptr), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_record(nullptr, 1, &fields), FSK_ERR_ARGUMENT);

  // Record 2 lies well before the cut at record 100 and its bytes are still there. The call must
  // fail all the same, because the file is no longer the one opened.
  ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(scantest::RecordStart(74, kD, 100))), 0);
  EXPECT_EQ(fsk_scan_record(scan, 2, &fields), FSK_ERR_CHANGED);
  EXPECT_EQ(std::string(fsk_scan_message(scan)).rfind(path_ + ": changed", 0), 0u) << fsk_scan_message(scan);
  fsk_scan_close(scan);
}

// The rest of the matches counted: those not yet given, then the end.
TEST_F(CInterfaceTest, CountGivesTheMatchesStillToCome) {
  const char* const q[] = {"q"};
  struct Case {
    std::uint32_t start;
    int taken;
    // From start 0 there are two matches, 3 and 150, and each one taken lowers the count by one.
    // Start 3 leaves only 150, and start 150 leaves none.
    std::uint64_t count;
  } const cases[] = {{0, 0, 2}, {0, 1, 1}, {3, 0, 1}, {0, 2, 0}, {150, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", " << c.taken << " taken");
    fsk_scan* scan;
    ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 1, 1, c.start), 0);
    std::uint32_t record;
    for (int i = 0; i < c.taken; ++i) ASSERT_EQ(fsk_scan_next(scan, &record), 1);
    // A value no case expects, so a call that leaves `count` unwritten is caught.
    std::uint64_t count = 99;
    EXPECT_EQ(fsk_scan_count(scan, &count), 0);
    EXPECT_EQ(count, c.count);
    // Counting uses up the matches it counts, so the scan is at its end afterwards.
    EXPECT_EQ(fsk_scan_next(scan, &record), 0);
    fsk_scan_close(scan);
  }
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 1, 1, 0), 0);
  EXPECT_EQ(fsk_scan_count(scan, nullptr), FSK_ERR_ARGUMENT);
  fsk_scan_cancel(scan);
  std::uint64_t count = 99;
  EXPECT_EQ(fsk_scan_count(scan, &count), FSK_CANCELLED);
  EXPECT_EQ(count, 0u);
  fsk_scan_close(scan);
  EXPECT_EQ(fsk_scan_count(nullptr, &count), FSK_ERR_ARGUMENT);
}

// Many at once: the same matches as one at a time, then the end; a
// failure comes after the matches before it.
TEST_F(CInterfaceTest, NextManyGivesTheMatchesInBatches) {
  const char* const dot[] = {"."};  // every record but 150
  std::vector<std::uint32_t> oneByOne;
  {
    fsk_scan* scan;
    ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), dot, 1, 0, 0), 0);
    std::uint32_t record;
    while (fsk_scan_next(scan, &record) == 1) oneByOne.push_back(record);
    fsk_scan_close(scan);
  }
  // 200 records less record 150. This also guards the batch checks below against passing on two
  // empty lists.
  ASSERT_EQ(oneByOne.size(), 199u);
  // From one match a call to more room than the 199 matches need; 7 doesn't divide 199, so the
  // batches can't all be full.
  for (size_t capacity : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    fsk_scan* scan;
    ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), dot, 1, 0, 0), 0);
    std::vector<std::uint32_t> got;
    std::vector<std::uint32_t> batch(capacity);
    size_t count = 0;
    int result;
    while ((result = fsk_scan_next_many(scan, batch.data(), capacity, &count)) == 1) {
      ASSERT_GE(count, 1u);
      // A batch may come back short before the end, so only its bounds are checked; the joined
      // list is what must agree.
      ASSERT_LE(count, capacity);
      got.insert(got.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(got, oneByOne);
    fsk_scan_close(scan);
  }
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), dot, 1, 0, 0), 0);
  std::uint32_t records[300];
  // Starts nonzero so the refused call below is seen to set it to 0.
  size_t count = 5;
  EXPECT_EQ(fsk_scan_next_many(scan, records, 0, &count), FSK_ERR_ARGUMENT);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(fsk_scan_next_many(scan, nullptr, 300, &count), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_next_many(scan, records, 300, nullptr), FSK_ERR_ARGUMENT);
  // Replaced after the first read: the matches read before come, then the
  // failure.
  ASSERT_EQ(fsk_scan_next_many(scan, records, 5, &count), 1);
  const std::string other = dir_.PathOf("other");
  // The bytes are identical, so only the file's identity can give the replacement away, not its
  // content or size.
  scantest::WriteBytes(other, bytes_);
  ASSERT_EQ(std::rename(other.c_str(), path_.c_str()), 0);
  EXPECT_EQ(fsk_scan_next_many(scan, records, 300, &count), 1);
  // The five already taken plus these 194 make up the full 199; the array of 300 has room for them
  // in one call.
  EXPECT_EQ(count, 199u - 5);
  EXPECT_EQ(fsk_scan_next_many(scan, records, 300, &count), FSK_ERR_CHANGED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(std::string(fsk_scan_message(scan)).rfind(path_ + ": replaced", 0), 0u) << fsk_scan_message(scan);
  fsk_scan_close(scan);
}

}  // namespace

// The calls of 1.1 on each kind of source: a file by name, a regular
// file's descriptor (scanned as by name, whatever its offset, after the
// caller has closed its own), a pipe read once as a stream; and the
// descriptors that cannot be scanned. Each scan's matches, its record
// count before the first next and at the end, the last match's fields, and
// the message of a cancel.
TEST_F(CInterfaceTest, OpenFdAndRecordCountOnFilesAndPipes) {
  enum class Source { kName, kFile, kPipe, kFolder, kClosed };
  struct Case {
    const char* name;
    Source source;
    std::uint32_t start;
    int code;  // of the open
    std::vector<std::uint32_t> matches;
    std::uint32_t countAtOpen;
    const char* message;  // the start of fsk_last_open_error() when refused
  } const cases[] = {
      {"by name", Source::kName, 0, 0, {3, 150}, 200, ""},
      {"a file's descriptor", Source::kFile, 0, 0, {3, 150}, 200, ""},
      {"a file's descriptor from record 3", Source::kFile, 3, 0, {150}, 200, ""},
      {"a pipe", Source::kPipe, 0, 0, {3, 150}, 0, ""},
      {"a pipe from record 3", Source::kPipe, 3, 0, {150}, 0, ""},
      {"a folder", Source::kFolder, 0, FSK_ERR_OPEN, {}, 0, "descriptor "},
      {"a closed descriptor", Source::kClosed, 0, FSK_ERR_OPEN, {}, 0, "descriptor -1: "},
  };
  const char* const q[] = {"q"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = -1;
    if (c.source == Source::kFile) {
      fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(lseek(fd, 1000, SEEK_SET), 1000);
    } else if (c.source == Source::kPipe) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      // The whole file fits in the pipe's buffer: written before the scan.
      ASSERT_EQ(write(ends[1], bytes_.data(), bytes_.size()), static_cast<ssize_t>(bytes_.size()));
      close(ends[1]);
      fd = ends[0];
    } else if (c.source == Source::kFolder) {
      fd = open(dir_.PathOf("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
    }
    fsk_scan* scan = reinterpret_cast<fsk_scan*>(&scan);  // not left as it was
    const int opened = c.source == Source::kName ? fsk_scan_open(&scan, path_.c_str(), q, 1, 1, c.start)
                                                 : fsk_scan_open_fd(&scan, fd, q, 1, 1, c.start);
    if (fd >= 0) close(fd);  // the caller's own: the scan keeps a duplicate
    ASSERT_EQ(opened, c.code) << fsk_last_open_error();
    if (c.code != 0) {
      EXPECT_EQ(scan, nullptr);
      EXPECT_EQ(std::string(fsk_last_open_error()).rfind(c.message, 0), 0u) << fsk_last_open_error();
      continue;
    }
    EXPECT_EQ(fsk_scan_record_count(scan), c.countAtOpen);
    std::vector<std::uint32_t> got;
    std::uint32_t record = 0;
    fsk_record fields;
    while (fsk_scan_next(scan, &record) == 1) {
      got.push_back(record);
      ASSERT_EQ(fsk_scan_record(scan, record, &fields), 0) << fsk_scan_message(scan);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fields), sizeof fields), FieldsOf(record));
    }
    EXPECT_EQ(got, c.matches);
    EXPECT_STREQ(fsk_scan_message(scan), "");
    EXPECT_EQ(fsk_scan_record_count(scan), 200u);
    fsk_scan_close(scan);
  }
  EXPECT_EQ(fsk_scan_open_fd(nullptr, 0, q, 1, 1, 0), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_record_count(nullptr), 0u);
}

// A cancelled scan of a pipe says so as a file's does.
TEST_F(CInterfaceTest, CancelledPipeScanSaysSo) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const char* const q[] = {"q"};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open_fd(&scan, ends[0], q, 1, 1, 0), 0);
  close(ends[0]);
  fsk_scan_cancel(scan);
  std::uint32_t record;
  EXPECT_EQ(fsk_scan_next(scan, &record), FSK_CANCELLED);
  EXPECT_NE(std::string(fsk_scan_message(scan)).find(": the scan was cancelled"), std::string::npos)
      << fsk_scan_message(scan);
  fsk_scan_close(scan);
  close(ends[1]);
}

// Every code the calls return has a text of its own, static, and any
// other code one that names none of them.
TEST(CInterfaceCodes, StrerrorNamesEveryCode) {
  const int codes[] = {1, 0, FSK_CANCELLED, FSK_ERR_ARGUMENT, FSK_ERR_OPEN, FSK_ERR_FORMAT,
                       FSK_ERR_READ, FSK_ERR_CHANGED, FSK_ERR_MEMORY};
  std::set<std::string> texts;
  for (int code : codes) {
    const char* text = fsk_strerror(code);
    ASSERT_NE(text, nullptr) << code;
    EXPECT_EQ(text, fsk_strerror(code)) << code;  // the same static text each time
    EXPECT_GT(std::strlen(text), 5u) << code;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
  for (int unknown : {2, -8, 1000}) {
    EXPECT_STREQ(fsk_strerror(unknown), "unknown code") << unknown;
    EXPECT_EQ(texts.count(fsk_strerror(unknown)), 0u);
  }
}

}  // namespace fleetscan::searchkit
