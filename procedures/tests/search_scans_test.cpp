#include "procedures/search_scans.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/texts.h"
#include "runtime/datafile/datafile.h"
#include "searchkit/scanfile.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::procedures {
namespace {

// A demo data file of `records` records; those in `hits` hold "HIT".
std::string MakeFile(const testsupport::TemporaryFolder& folder, std::uint32_t records,
                     const std::set<std::uint32_t>& hits) {
  const std::string name = folder.PathOf("DEMOFILE.DAT");
  rt::DemoFile file(name.c_str());
  rt::CreateFile(file);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  EXPECT_EQ(rt::LastError(file), 0) << rt::LastErrorText(file);
  for (std::uint32_t k = 1; k <= records; ++k) {
    const std::string purch = hits.contains(k) ? "HIT " + std::to_string(k) : "ZZZZ";
    rt::AssignString(file.DEM.CODE, 4, "ZZZZ", 4);
    rt::AssignString(file.DEM.NAME, 15, "ZZZZ", 4);
    rt::AssignString(file.DEM.NUMBER, 20, "1111-2222-3333-4444", 19);
    rt::AssignString(file.DEM.PURCH, 30, purch.data(), purch.size());
    rt::AddRecord(file);
  }
  rt::FinishFile(file);
  rt::CloseFile(file);
  return name;
}

TEST(SearchScansTest, FindsWhatTheKitFindsInTheSameOrderAndCountsWhatItRead) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 5000, {3, 4, 999, 5000});
  SearchScans scans(file, {"hit", "hit", "hit", "hit"}, "All");
  std::vector<std::uint32_t> found;
  for (std::uint32_t r = scans.Next(0); r != 0; r = scans.Next(r)) found.push_back(r);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{3, 4, 999, 5000}));
  // The last scan ran to the end: every record's bytes were read at least
  // once, and nothing beyond the file more than once.
  const std::uint64_t size = std::filesystem::file_size(file);
  EXPECT_GE(scans.BytesRead(), 5000u * 69u);
  EXPECT_LE(scans.BytesRead(), 5 * size);
  EXPECT_GT(scans.Time().count(), 0);
  EXPECT_FALSE(scans.Cancelled());
}

TEST(SearchScansTest, AfterACancelNothingMoreIsScanned) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  const std::string file = MakeFile(folder, 100, {10, 20});
  SearchScans scans(file, {"HIT", "HIT", "HIT", "HIT"}, "All");
  EXPECT_EQ(scans.Next(0), 10u);
  const std::uint64_t bytes = scans.BytesRead();
  scans.Cancel();
  EXPECT_TRUE(scans.Cancelled());
  EXPECT_EQ(scans.Next(10), 0u);
  EXPECT_EQ(scans.BytesRead(), bytes);
  // The kit is free for the next search.
  EXPECT_EQ(searchkit::SCANFILE(file.c_str(), "HIT", "HIT", "HIT", "HIT", "All", 10), 20u);
}

TEST(SearchScansTest, AMissingFileEndsTheMatches) {
  const testsupport::TemporaryFolder folder("fleetscan-scans");
  SearchScans scans(folder.PathOf("NONE.DAT"), {"E", "E", "E", "E"}, "All");
  EXPECT_EQ(scans.Next(0), 0u);
}

}  // namespace
}  // namespace fleetscan::procedures
