/*
 * Checks that a key built in pieces comes out byte for byte the same as one built by a single
 * in-memory sort. Two tests feed a KeyWriter with chunk sizes down to one entry, so that some of
 * the entries go through a run file, then read the finished key back and compare it with
 * ReferenceKey. The other two exercise the sorting functions directly. The writer is used in a
 * fixed order: all entries are added, singly or as sorted runs, and then WriteTo is called once
 * with the header.
 */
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

// The code fills its whole width and has no terminating zero. The tests number entries from 1 in
// the order they make them.
struct Entry {
  char code[layout::kCodeWidth];
  std::uint32_t number;
};

// The key as its format describes it, from a plain sort.
std::string ReferenceKey(const std::vector<Entry>& entries, const Header& header) {
  std::vector<std::uint64_t> sorted;
  for (const Entry& e : entries) sorted.push_back(KeyEntry(e.code, e.number));
  // Comparing whole integers is enough, since KeyEntry packs the number into the low 32 bits below
  // the code. The comparison is unsigned, so code bytes above 0x7F sort after the ASCII letters.
  std::sort(sorted.begin(), sorted.end());
  const auto keyHeader = EncodeKeyHeader(header);
  std::string bytes(keyHeader.begin(), keyHeader.end());
  for (const std::uint64_t entry : sorted) {
    const auto encoded = EncodeKeyEntry(entry);
    bytes.append(encoded.begin(), encoded.end());
  }
  unsigned char trailer[4];
  // The checksum covers the header and the entries but not itself, so it is taken before the
  // trailer is appended. With no entries it covers the header alone.
  layout::StoreLittleEndian(trailer, Crc32(0, bytes.data(), bytes.size()), 4);
  bytes.append(reinterpret_cast<char*>(trailer), 4);
  return bytes;
}

// However many runs the entries take (one chunk, or runs of 1, 7, 64
// entries merged), the key is the same bytes, and the one a plain sort
// gives: codes in byte order, records in number order within a code.
TEST(KeyWriterTest, RunsMergeIntoTheSameKeyAsOneSort) {
  testsupport::TemporaryFolder folder("key_writer_test");
  // A fixed seed gives the same entries on every run, so a failure can be reproduced.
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
      // Owns the descriptor that the callback hands out as a plain int. It is declared before the
      // writer so that it outlives it.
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
      // A run file is made only once the entries outnumber one chunk: 1 record with chunks of 1
      // needs none, 2 records need one. However many runs follow, they share that file.
      EXPECT_EQ(runFilesMade, records > chunk ? 1 : 0);
    }
  }
}

// Runs sorted elsewhere (as the threads that make records sort them),
// entries added one by one between them, and chunks that end within a run
// or between runs: the key is the bytes a plain sort gives.
TEST(KeyWriterTest, SortedRunsMergeIntoTheSameKeyAsOneSort) {
  testsupport::TemporaryFolder folder("key_writer_test");
  std::mt19937 random(11);
  struct Case {
    const char* name;
    std::vector<std::size_t> runs;  // sizes; 0 adds the next entry by Add
    std::size_t chunk;
  };
  // The sizes place chunk boundaries differently. In "single entries between runs", 84 entries
  // come before the run of 200, so the 100th entry is the 16th of that run.
  const Case cases[] = {
      {"one run", {500}, KeyWriter::kChunkEntries},
      {"many runs in one chunk", {100, 1, 300, 99, 500}, KeyWriter::kChunkEntries},
      {"a spill between runs", {100, 100, 100, 100}, 200},
      {"runs larger than a chunk", {300, 5, 300}, 64},
      {"single entries between runs", {40, 0, 0, 0, 40, 0, 200, 0}, 100},
      {"single entries first", {0, 0, 0, 300}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> entries;
    std::vector<std::vector<std::uint64_t>> runs;
    for (const std::size_t size : c.runs) {
      runs.emplace_back();
      // A size of 0 still makes one entry, and a run holding it, so runs keeps the same indices as
      // c.runs.
      for (std::size_t i = 0; i < std::max<std::size_t>(size, 1); ++i) {
        Entry e{};
        // The index stays within 0 to 3, so the literal's terminating zero is never picked.
        for (char& ch : e.code) ch = static_cast<char>("AZ\x80\xFF"[random() % 4]);
        e.number = static_cast<std::uint32_t>(entries.size() + 1);
        entries.push_back(e);
        runs.back().push_back(KeyEntry(e.code, e.number));
      }
      // Only the run is sorted. The entries vector stays in creation order, which the single adds
      // below rely on.
      std::sort(runs.back().begin(), runs.back().end());
    }
    const Header header{static_cast<std::uint32_t>(entries.size()), 0x0BADCAFE};
    const std::string keyPath = folder.PathOf("key"), runPath = folder.PathOf("runs");
    UniqueFd key(::open(keyPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    UniqueFd runFile;
    KeyWriter writer(
        SystemCalls::Real(), {keyPath, "cannot write the key"},
        [&]() -> StatusOr<int> {
          runFile = UniqueFd(::open(runPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
          return runFile.Get();
        },
        c.chunk);
    // Index in entries of the first entry of run r. It must advance past sorted runs too, or a
    // later Add would repeat an entry already given.
    std::size_t next = 0;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      if (c.runs[r] == 0) {
        const Status added = writer.Add(entries[next].code, entries[next].number);
        ASSERT_TRUE(added.ok()) << added.ToString();
        ++next;
        continue;
      }
      const Status added = writer.AddSortedRun(runs[r].data(), runs[r].size());
      ASSERT_TRUE(added.ok()) << added.ToString();
      next += runs[r].size();
    }
    const Status written = writer.WriteTo(key.Get(), header);
    ASSERT_TRUE(written.ok()) << written.ToString();
    EXPECT_EQ(testsupport::ReadWholeFile(keyPath), ReferenceKey(entries, header));
  }
}

// The sort of one run orders as SortKeyEntries does, whichever bytes of the
// code vary (a pass where all agree is left out).
TEST(KeyWriterTest, SortKeyRunOrdersAsSortKeyEntries) {
  std::mt19937 random(5);
  for (const std::size_t count : {0u, 1u, 2u, 1000u, 8192u}) {
    // Values 0 to 3 vary that one byte and leave the other three equal.
    for (int varying = 0; varying < 5; ++varying) {
      SCOPED_TRACE(testing::Message() << count << " entries, byte " << varying << " varies");
      std::vector<std::uint64_t> entries;
      for (std::uint32_t k = 1; k <= count; ++k) {
        char code[4] = {'Q', 'Q', 'Q', 'Q'};
        // 4: every byte varies.
        for (int b = 0; b < 4; ++b) {
          if (b == varying || varying == 4) code[b] = static_cast<char>(random() % 256);
        }
        entries.push_back(KeyEntry(code, k));
      }
      std::vector<std::uint64_t> expected = entries, scratch;
      SortKeyEntries(expected, scratch);
      // SortKeyRun gets bare pointers and a count, so the scratch space must already be as long as
      // the run. The sorted result is expected in entries, not in the scratch.
      std::vector<std::uint64_t> runScratch(entries.size());
      SortKeyRun(entries.data(), runScratch.data(), entries.size());
      EXPECT_EQ(entries, expected);
    }
  }
}

TEST(KeyWriterTest, SortKeepsRecordOrderWithinACode) {
  std::vector<std::uint64_t> entries, scratch;
  // Numbered 1 to 5 in this order, AAAA is 4, AAAB is 2 and 5, and BBBB is 1 and 3, which gives 4,
  // 2, 5, 1, 3.
  const char codes[][4] = {{'B', 'B', 'B', 'B'},
                           {'A', 'A', 'A', 'B'},
                           {'B', 'B', 'B', 'B'},
                           {'A', 'A', 'A', 'A'},
                           {'A', 'A', 'A', 'B'}};
  for (std::uint32_t k = 0; k < 5; ++k) entries.push_back(KeyEntry(codes[k], k + 1));
  SortKeyEntries(entries, scratch);
  std::vector<std::uint32_t> numbers;
  // The cast drops the code in the upper half and keeps the record number.
  for (const std::uint64_t e : entries) numbers.push_back(static_cast<std::uint32_t>(e));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
}

}  // namespace
}  // namespace fleetscan::rt::datafile
