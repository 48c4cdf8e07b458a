// A match handed out with its fields: the same bytes a read of that record
// by its number gives, for files of every shape, on one thread and many.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fleetscan/searchkit.h"
#include "searchkit/scan_session.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

constexpr std::uint32_t kD = 40;

struct Matches {
  std::vector<std::uint32_t> records;
  std::vector<std::string> fields;  // each FSK_RECORD_LENGTH bytes
  int end = 0;                      // what the last call returned
};

// Every match of "q" in `path`, with its fields, through
// fsk_scan_next_records in batches of `capacity`.
Matches WithFields(const std::string& path, int folded, std::uint32_t start, unsigned threads,
                   std::size_t capacity) {
  Matches got;
  const char* const q[] = {"q"};
  fsk_scan* scan;
  if (fsk_scan_open(&scan, path.c_str(), q, 1, folded, start) != 0) {
    ADD_FAILURE() << fsk_last_open_error();
    return got;
  }
  EXPECT_EQ(fsk_scan_set_threads(scan, threads), 0);
  std::vector<std::uint32_t> records(capacity);
  std::vector<fsk_record> fields(capacity);
  std::size_t count = 0;
  while ((got.end = fsk_scan_next_records(scan, records.data(), fields.data(), capacity, &count)) == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      got.records.push_back(records[i]);
      got.fields.emplace_back(reinterpret_cast<const char*>(&fields[i]), FSK_RECORD_LENGTH);
    }
  }
  EXPECT_EQ(count, 0u);
  fsk_scan_close(scan);
  return got;
}

class MatchFieldsTest : public ::testing::Test {
 protected:
  testsupport::TemporaryFolder dir_{"match-fields-test"};
};

// Against fsk_scan_next_many's matches and fsk_scan_record's fields, for
// record windows of odd lengths, a last record the file cuts short, a start
// record, one thread and the automatic choice (many, on a file past the
// calling thread's first megabytes), folded and exact.
TEST_F(MatchFieldsTest, FieldsAreWhatARecordReadGives) {
  struct Case {
    const char* name;
    std::uint32_t R;
    std::uint32_t records;
    bool cutShort;
    std::uint32_t start;
    unsigned threads;
    int folded;
  } const cases[] = {
      {"R 69, exact", 69, 5000, false, 0, 1, 0},
      {"R 70, from record 100", 70, 5000, false, 100, 1, 1},
      {"R 137, the last record cut short", 137, 3000, true, 0, 1, 1},
      {"R 32640, the last record cut short", 32640, 40, true, 2, 1, 1},
      {"R 75, many threads, the last record cut short", 75, 300000, true, 0, 0, 1},
      {"R 74, many threads, exact, from record 7", 74, 300000, false, 7, 0, 0},
  };
  const char* const q[] = {"q"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.PathOf("DEMOFILE.DAT");
    scantest::WriteBytes(path, scantest::VariedBytes(c.R, kD, c.records, c.cutShort));

    fsk_scan* reference;
    ASSERT_EQ(fsk_scan_open(&reference, path.c_str(), q, 1, c.folded, c.start), 0);
    std::vector<std::uint32_t> expected(c.records);
    std::size_t count = 0;
    ASSERT_EQ(fsk_scan_next_many(reference, expected.data(), expected.size(), &count), 1);
    expected.resize(count);

    for (std::size_t capacity : {std::size_t{1}, std::size_t{333}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << "batches of " << capacity);
      if (capacity == 1 && c.records > 10000) continue;  // the other sizes cover it
      const Matches got = WithFields(path, c.folded, c.start, c.threads, capacity);
      EXPECT_EQ(got.end, 0);
      ASSERT_EQ(got.records, expected);
      for (std::size_t i = 0; i < got.records.size(); ++i) {
        fsk_record read;
        ASSERT_EQ(fsk_scan_record(reference, got.records[i], &read), 0);
        ASSERT_EQ(got.fields[i], std::string(reinterpret_cast<const char*>(&read), FSK_RECORD_LENGTH))
            << "record " << got.records[i];
      }
    }
    fsk_scan_close(reference);
  }
}

// A file replaced, truncated, grown or rewritten in place while a scan hands
// out fields: the scan ends with the "changed" code, and every field it
// handed out is the scanned file's, none the other file's (each of whose
// records holds a byte "#" the scanned one never has). On one thread and
// on many, where slices are read while the change is made.
TEST_F(MatchFieldsTest, AChangedFileEndsTheScanAndGivesNoFieldOfAnother) {
  struct Change {
    const char* name;
    void (*make)(const std::string& path, const std::vector<unsigned char>& other);
  } const changes[] = {
      {"replaced", [](const std::string& path, const std::vector<unsigned char>& other) {
         scantest::WriteBytes(path + ".new", other);
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"truncated", [](const std::string& path, const std::vector<unsigned char>& other) {
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(other.size() / 2)), 0);
       }},
      {"grown", [](const std::string& path, const std::vector<unsigned char>& other) {
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(other.size() + 4096)), 0);
       }},
      {"rewritten in place", [](const std::string& path, const std::vector<unsigned char>& other) {
         scantest::RewriteInPlace(path, other);
       }},
  };
  // Many threads: the change comes once the calling thread's first
  // megabytes are behind, while the others read slices.
  struct Case {
    const char* name;
    std::uint32_t records;
    unsigned threads;
    std::size_t changeAfter;  // matches
  } const cases[] = {{"one thread", 3000, 1, 1}, {"many threads", 300000, 0, 25000}};
  const char* const q[] = {"q"};
  for (const Case& c : cases) {
    const std::vector<unsigned char> scanned = scantest::VariedBytes(74, kD, c.records);
    std::vector<unsigned char> other = scanned;
    for (std::uint32_t k = 1; k <= c.records; ++k) other[scantest::RecordStart(74, kD, k) + 1] = '#';
    for (const Change& change : changes) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << change.name);
      const std::string path = dir_.PathOf("DEMOFILE.DAT");
      scantest::WriteBytes(path, scanned);
      fsk_scan* scan;
      ASSERT_EQ(fsk_scan_open(&scan, path.c_str(), q, 1, 1, 0), 0);
      ASSERT_EQ(fsk_scan_set_threads(scan, c.threads), 0);
      std::uint32_t records[64];
      fsk_record fields[64];
      std::size_t count = 0;
      std::size_t given = 0;
      int result;
      while ((result = fsk_scan_next_records(scan, records, fields, 64, &count)) == 1) {
        for (std::size_t i = 0; i < count; ++i) {
          ASSERT_NE(fields[i].code[1], '#') << "record " << records[i] << " from the other file";
        }
        if (given < c.changeAfter && given + count >= c.changeAfter) change.make(path, other);
        given += count;
      }
      EXPECT_EQ(result, FSK_ERR_CHANGED) << fsk_scan_message(scan);
      EXPECT_LT(given, c.records / 3u);
      fsk_scan_close(scan);
    }
  }
}

// Fields first asked for after a Next, before the scan shares the file
// with other threads: the slices keep them as for a scan that asked from
// the start, and no match is read again for them.
TEST_F(MatchFieldsTest, FieldsAskedForAfterANextAreNotReadAgain) {
  constexpr std::uint32_t kRecords = 30000;
  const std::string path = dir_.PathOf("DEMOFILE.DAT");
  scantest::WriteBytes(path, scantest::VariedBytes(74, kD, kRecords));
  std::atomic<int> reads{0};
  ScanOptions options;
  options.threads = 2;
  options.soloBytes = 64 * 1024;
  options.chunkBytes = 64 * 1024;
  options.readAt = [&reads](int fd, void* to, std::size_t count, off_t offset) {
    ++reads;
    return pread(fd, to, count, offset);
  };
  const std::string_view q[] = {"q"};
  ScanSession session(path, q, ScanMode::kFolded, 0, options);
  ASSERT_EQ(session.Next(), 3u);
  std::vector<std::uint32_t> records(kRecords);
  const auto fields = std::make_unique<char[][layout::kRecordLength]>(kRecords);
  std::size_t given = 0;
  while (const std::size_t got = session.NextRecords(records.data() + given, fields.get() + given, kRecords - given)) {
    given += got;
  }
  EXPECT_EQ(session.status().code, ScanCode::kEndOfFile) << session.status().message;
  ASSERT_EQ(given, kRecords / 3 - 1);
  EXPECT_GT(session.threads(), 1u);
  EXPECT_LT(reads.load(), 100) << "the reads of " << given << " matches";
  for (std::size_t i = 0; i < given; ++i) {
    char read[layout::kRecordLength];
    ASSERT_FALSE(session.ReadRecord(records[i], read).failed());
    ASSERT_EQ(std::string(fields[i], layout::kRecordLength), std::string(read, layout::kRecordLength))
        << "record " << records[i];
  }
}

TEST_F(MatchFieldsTest, ArgumentsOutOfTurnAreRefused) {
  const std::string path = dir_.PathOf("DEMOFILE.DAT");
  scantest::WriteBytes(path, scantest::VariedBytes(74, kD, 30));
  const char* const q[] = {"q"};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path.c_str(), q, 1, 1, 0), 0);
  std::uint32_t records[4];
  fsk_record fields[4];
  std::size_t count = 7;
  EXPECT_EQ(fsk_scan_next_records(scan, records, fields, 0, &count), FSK_ERR_ARGUMENT);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(fsk_scan_next_records(scan, records, nullptr, 4, &count), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_next_records(scan, nullptr, fields, 4, &count), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_next_records(scan, records, fields, 4, nullptr), FSK_ERR_ARGUMENT);
  EXPECT_EQ(fsk_scan_next_records(nullptr, records, fields, 4, &count), FSK_ERR_ARGUMENT);
  // Then the scan, as if those calls had not been.
  ASSERT_EQ(fsk_scan_next_records(scan, records, fields, 4, &count), 1);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(records[0], 3u);
  fsk_scan_close(scan);
}

}  // namespace

}  // namespace fleetscan::searchkit
