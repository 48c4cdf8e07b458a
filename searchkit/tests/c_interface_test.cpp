// The C interface's codes and messages: each way to fail, the end, a
// cancel, and the calls made out of turn.
#include "fleetscan/searchkit.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "searchkit/scanfile.h"
#include "searchkit/tests/scan_files.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::searchkit {

namespace {

constexpr std::uint32_t kD = 40;

class CInterfaceTest : public ::testing::Test {
 protected:
  CInterfaceTest() {
    std::vector<unsigned char> bytes = scantest::DemoBytes(74, kD, 200);
    for (std::uint32_t k : {3u, 150u}) bytes[scantest::RecordStart(74, kD, k) + 10] = 'Q';
    path_ = dir_.PathOf("DEMOFILE.DAT");
    scantest::WriteBytes(path_, bytes);
  }
  testsupport::TemporaryFolder dir_{"c-interface-test"};
  std::string path_;
};

TEST_F(CInterfaceTest, OpenFailuresGiveTheirCodeAndNoScan) {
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
    fsk_scan* scan = reinterpret_cast<fsk_scan*>(&scan);  // not left as it was
    EXPECT_EQ(fsk_scan_open(&scan, c.file, c.strings, c.count, 1, 0), c.code);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(std::string(fsk_last_open_error()).rfind(c.message, 0), 0u) << fsk_last_open_error();
  }
  EXPECT_EQ(fsk_scan_open(nullptr, path_.c_str(), q, 1, 1, 0), FSK_ERR_ARGUMENT);
}

TEST_F(CInterfaceTest, NextListsThenEndsAndStaysEnded) {
  const char* const q[] = {"q", ""};
  fsk_scan* scan;
  ASSERT_EQ(fsk_scan_open(&scan, path_.c_str(), q, 2, 1, 0), 0);
  EXPECT_STREQ(fsk_last_open_error(), "");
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
  EXPECT_STREQ(fsk_scan_message(scan), "");  // a cancel is no error
  fsk_scan_close(scan);
  fsk_scan_cancel(nullptr);
}

TEST_F(CInterfaceTest, ScanfileAndVersion) {
  EXPECT_EQ(fsk_scanfile(path_.c_str(), "q", "q", "q", "q", "All", 3), 150u);
  EXPECT_EQ(fsk_scanfile(path_.c_str(), "q", "q", "q", "q", "All", 0),
            SCANFILE(path_.c_str(), "q", "q", "q", "q", "All", 0));
  EXPECT_EQ(fsk_scanfile(nullptr, "q", "q", "q", "q", "All", 0), 0u);
  EXPECT_TRUE(std::regex_match(fsk_version(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

}  // namespace

}  // namespace fleetscan::searchkit
