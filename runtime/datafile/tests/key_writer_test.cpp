#include "runtime/datafile/key_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/datafile/crc32.h"
#include "runtime/datafile/io.h"
#include "layout/little_endian.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/whole_files.h"

namespace fleetscan::rt::datafile {
namespace {

struct Entry {
  char code[layout::kCodeWidth];
  std::uint32_t number;
};

// The key as its format describes it, from a plain sort.
std::string ReferenceKey(const std::vector<Entry>& entries, const Header& header) {
  std::vector<std::uint64_t> sorted;
  for (const Entry& e : entries) sorted.push_back(KeyEntry(e.code, e.number));
  std::sort(sorted.begin(), sorted.end());
  const auto keyHeader = EncodeKeyHeader(header);
  std::string bytes(keyHeader.begin(), keyHeader.end());
  for (const std::uint64_t entry : sorted) {
    const auto encoded = EncodeKeyEntry(entry);
    bytes.append(encoded.begin(), encoded.end());
  }
  unsigned char trailer[4];
  layout::StoreLittleEndian(trailer, Crc32(0, bytes.data(), bytes.size()), 4);
  bytes.append(reinterpret_cast<char*>(trailer), 4);
  return bytes;
}

// However many runs the entries take (one chunk, or runs of 1, 7, 64
// entries merged), the key is the same bytes, and the one a plain sort
// gives: codes in byte order, records in number order within a code.
TEST(KeyWriterTest, RunsMergeIntoTheSameKeyAsOneSort) {
  testsupport::TemporaryFolder folder("key_writer_test");
  std::mt19937 random(7);
  for (std::size_t records : {0u, 1u, 2u, 1000u}) {
    std::vector<Entry> entries;
    for (std::uint32_t k = 1; k <= records; ++k) {
      Entry e{};
      // Few codes, so there are many duplicates; bytes above 0x7F too.
      for (char& c : e.code) c = static_cast<char>("AZ\x80\xFF"[random() % 4]);
      e.number = k;
      entries.push_back(e);
    }
    const Header header{static_cast<std::uint32_t>(records), 0x12345678};
    const std::string expected = ReferenceKey(entries, header);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, KeyWriter::kChunkEntries}) {
      SCOPED_TRACE(testing::Message() << records << " records, chunks of " << chunk);
      const std::string keyPath = folder.PathOf("key"), runPath = folder.PathOf("runs");
      UniqueFd key(::open(keyPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      UniqueFd runs;
      int runFilesMade = 0;
      KeyWriter writer(
          SystemCalls::Real(), {keyPath, "cannot write the key"},
          [&]() -> StatusOr<int> {
            ++runFilesMade;
            runs = UniqueFd(::open(runPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            return runs.Get();
          },
          chunk);
      for (const Entry& e : entries) {
        const Status added = writer.Add(e.code, e.number);
        ASSERT_TRUE(added.ok()) << added.ToString();
      }
      const Status written = writer.WriteTo(key.Get(), header);
      ASSERT_TRUE(written.ok()) << written.ToString();
      EXPECT_EQ(testsupport::ReadWholeFile(keyPath), expected);
      EXPECT_EQ(runFilesMade, records > chunk ? 1 : 0);
    }
  }
}

TEST(KeyWriterTest, SortKeepsRecordOrderWithinACode) {
  std::vector<std::uint64_t> entries, scratch;
  const char codes[][4] = {{'B', 'B', 'B', 'B'},
                           {'A', 'A', 'A', 'B'},
                           {'B', 'B', 'B', 'B'},
                           {'A', 'A', 'A', 'A'},
                           {'A', 'A', 'A', 'B'}};
  for (std::uint32_t k = 0; k < 5; ++k) entries.push_back(KeyEntry(codes[k], k + 1));
  SortKeyEntries(entries, scratch);
  std::vector<std::uint32_t> numbers;
  for (const std::uint64_t e : entries) numbers.push_back(static_cast<std::uint32_t>(e));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
}

}  // namespace
}  // namespace fleetscan::rt::datafile
