#include "procedures/search_scans.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runtime/datafile/datafile.h"
#include "tests/support/demo_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::procedures {
namespace {

// A demo data file of `records` records; those in `hits` hold "HIT".
std::string MakeFile(const testsupport::TemporaryFolder& folder, std::uint32_t records,
                     const std::set<std::uint32_t>& hits) {
  std::vector<rt::DemRecord> all;
  for (std::uint32_t k = 1; k <= records; ++k) {
    all.push_back(testsupport::MakeDemRecord(
        {"ZZZZ", "ZZZZ", "1111-2222-3333-4444", hits.contains(k) ? "HIT " + std::to_string(k) : "ZZZZ"}));
  }
  const std::string name = folder.PathOf("DEMOFILE.DAT");
  const rt::Status written = testsupport::WriteDemoFile(name, all);
  EXPECT_TRUE(written.ok()) << written.message();
  return name;
}

TEST(SearchScansTest, FindsWhatTheKitFindsInTheSameOrderAndCountsWhatItRead) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 5000, {3, 4, 999, 5000});
  SearchScans scans(file, {"hit", "hit", "hit", "hit"}, "All");
  const std::uint64_t size = std::filesystem::file_size(file);
  std::vector<std::uint32_t> found;
  for (std::uint32_t r = scans.Next(); r != 0; r = scans.Next()) {
    found.push_back(r);
    // Never more than the file holds, though the kit reads the bytes where
    // two of its reads meet twice.
    EXPECT_LE(scans.BytesRead(), size);
  }
  EXPECT_EQ(found, (std::vector<std::uint32_t>{3, 4, 999, 5000}));
  // The last scan ran to the end: the whole file was gone over.
  EXPECT_EQ(scans.BytesRead(), size);
  EXPECT_GT(scans.Time().count(), 0);
  EXPECT_FALSE(scans.Cancelled());
}

// The time is the kit's working time, summed over the scans: an hour spent
// between two scans (the window waiting for the user) is not in it, though
// the second scan reads on after it. The clock ticks a microsecond a look.
TEST(SearchScansTest, TimeLeavesOutTheWaitBetweenScans) {
  using namespace std::chrono_literals;
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 20000, {3, 20000});
  std::chrono::steady_clock::time_point clock{};
  SearchScans scans(file, {"hit", "hit", "hit", "hit"}, "All", std::nullopt, [&clock] { return clock += 1us; });
  EXPECT_EQ(scans.Next(), 3u);
  const std::uint64_t bytesBefore = scans.BytesRead();
  const std::chrono::nanoseconds timeBefore = scans.Time();
  EXPECT_LT(bytesBefore, std::filesystem::file_size(file));  // the file is not read whole at once
  clock += 1h;
  EXPECT_EQ(scans.Next(), 20000u);
  EXPECT_GT(scans.BytesRead(), bytesBefore);
  EXPECT_GT(scans.Time(), timeBefore);
  EXPECT_LT(scans.Time(), 1h);
}

// Given the descriptor of the file its caller checked, the scans read that
// file, whatever the name has come to name.
TEST(SearchScansTest, ScansTheCheckedFileItIsGiven) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 100, {7});
  rt::DemoFile checked(file);
  rt::OpenFile(checked, rt::kReadWriteDenyWrite);
  ASSERT_TRUE(rt::LastStatus(checked).ok()) << rt::LastStatus(checked).message();
  MakeFile(folder, 100, {50});  // another file under the name
  SearchScans scans(file, {"hit", "hit", "hit", "hit"}, "All", rt::OpenDescriptor(checked));
  EXPECT_EQ(scans.Next(), 7u);
}

TEST(SearchScansTest, AfterACancelNothingMoreIsScanned) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 100, {10, 20});
  SearchScans scans(file, {"HIT", "HIT", "HIT", "HIT"}, "All");
  EXPECT_EQ(scans.Next(), 10u);
  const std::uint64_t bytes = scans.BytesRead();
  scans.Cancel();
  EXPECT_TRUE(scans.Cancelled());
  EXPECT_EQ(scans.Next(), 0u);
  EXPECT_EQ(scans.BytesRead(), bytes);
  // A cancel before the first scan: nothing is opened or read.
  SearchScans other(file, {"HIT", "HIT", "HIT", "HIT"}, "All");
  other.Cancel();
  EXPECT_EQ(other.Next(), 0u);
  EXPECT_EQ(other.BytesRead(), 0u);
}

TEST(SearchScansTest, AMissingFileEndsTheMatches) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  SearchScans scans(folder.PathOf("NONE.DAT"), {"E", "E", "E", "E"}, "All");
  EXPECT_EQ(scans.Next(), 0u);
}

}  // namespace
}  // namespace fleetscan::procedures
