// VESKO driven through its real windows, on small files of known content.
#include "procedures/search.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "procedures/creator.h"
#include "runtime/datafile/datafile.h"
#include "runtime/gui/bound_window.h"
#include "runtime/gui/testing.h"
#include "runtime/core/texts.h"
#include "tests/support/demo_files.h"
#include "tests/support/in_scratch_folder.h"
#include "tests/support/sample_windows.h"
#include "tests/support/window_driver.h"
#include "windows/app_frame.h"
#include "windows/creator_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::procedures {

namespace {

using testsupport::ScriptedUser;

constexpr std::string_view kResults = windows::search_results::kId;
constexpr std::string_view kParameters = windows::search_parameters::kId;
using windows::search_results::kGauge;
constexpr rt::Equate kList = windows::search_results::kResultsList;
constexpr rt::Equate kNextItem = windows::search_results::kNextItemButton;
constexpr rt::Equate kExit = windows::search_results::kExitButton;
constexpr rt::Equate kFoundCount = windows::search_results::kFoundCountField;
constexpr rt::Equate kString1 = windows::search_parameters::kString1Entry;
constexpr rt::Equate kString2 = windows::search_parameters::kString2Entry;
constexpr rt::Equate kString3 = windows::search_parameters::kString3Entry;
constexpr rt::Equate kString4 = windows::search_parameters::kString4Entry;
constexpr rt::Equate kOk = windows::search_parameters::kOkButton;
constexpr rt::Equate kCancel = windows::search_parameters::kCancelButton;

const testsupport::Message kNoFile{"You have to create a DemoFile first (Choose Create)", "",
                                   QMessageBox::Information, ""};

// "DEMOFILE.DAT" with one record per text, the text in DEM.PURCH.
void MakeFile(const std::vector<std::string>& purch) {
  std::vector<rt::DemRecord> records;
  for (std::size_t k = 1; k <= purch.size(); ++k) {
    records.push_back(testsupport::MakeDemRecord({"ZZZZ", "ZZZZ" + std::to_string(k), "1111-2222-3333-4444", purch[k - 1]}));
  }
  const rt::Status written = testsupport::WriteDemoFile("DEMOFILE.DAT", records);
  ASSERT_TRUE(written.ok()) << written.message();
}

// A file of `records` records in which only the records `hits` (1-based)
// hold a text to search for, "HIT n".
void MakeFile(std::uint32_t records, const std::set<std::uint32_t>& hits) {
  std::vector<std::string> purch;
  for (std::uint32_t k = 1; k <= records; ++k) {
    purch.push_back(hits.contains(k) ? "HIT " + std::to_string(k) : "ZZZZ");
  }
  MakeFile(purch);
}

QAbstractItemView* List() { return &testsupport::Require<QAbstractItemView>(kResults, kList); }

// The Purch column of every row of the results list, without its padding.
std::vector<std::string> ListedPurch() {
  std::vector<std::string> rows;
  QAbstractItemModel* model = List()->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    rows.push_back(model->index(row, 3).data().toString().trimmed().toStdString());
  }
  return rows;
}

std::vector<std::string> Hits(const std::vector<std::uint32_t>& records) {
  std::vector<std::string> texts;
  for (std::uint32_t k : records) texts.push_back("HIT " + std::to_string(k));
  return texts;
}

bool NextItemEnabled() { return testsupport::RequireControl(kResults, kNextItem).isEnabled(); }

// The list shows `records`, the newest selected, with their count.
void ExpectListed(const std::vector<std::uint32_t>& records) {
  EXPECT_EQ(ListedPurch(), Hits(records));
  EXPECT_EQ(testsupport::EntryText(kResults, kFoundCount), std::to_string(records.size()));
  if (!records.empty()) {
    EXPECT_EQ(List()->currentIndex().row(), static_cast<int>(records.size()) - 1);
    // In view, however many rows came before it.
    EXPECT_TRUE(List()->viewport()->rect().contains(List()->visualRect(List()->currentIndex())));
  }
  // The columns keep at least their declared widths as rows are added, and
  // the last reaches the list's right edge.
  const auto& units = static_cast<rt::BoundWindow&>(testsupport::RequireWindow(kResults)).Units();
  auto* header = testsupport::Require<QTreeView>(kResults, kList).header();
  const int declared[] = {20, 60, 60, 60};
  for (int c = 0; c < 4; ++c) EXPECT_GE(header->sectionSize(c), units.X(declared[c])) << c;
  EXPECT_EQ(header->sectionViewportPosition(3) + header->sectionSize(3), List()->viewport()->width());
}

class VeskoTest : public testsupport::WindowTest {
 protected:
  testsupport::InScratchFolder folder_;
};

TEST_F(VeskoTest, WithoutAFileSaysSoAndNeverAsks) {
  ScriptedUser user;
  user.OnMessage([](const testsupport::Message&) {
    EXPECT_TRUE(testsupport::RequireWindow(kResults).isVisible());
    EXPECT_FALSE(testsupport::RequireWindow(kParameters).isVisible());
  });
  VESKO();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, kNoFile.text);
  EXPECT_EQ(user.Messages()[0].caption, "");
  EXPECT_EQ(user.Messages()[0].icon, kNoFile.icon);
  EXPECT_EQ(rt::testing::FindWindow(kResults), nullptr);
  EXPECT_EQ(rt::testing::FindWindow(kParameters), nullptr);
}

TEST_F(VeskoTest, ADamagedFileCountsAsMissing) {
  MakeFile(20, {3});
  std::filesystem::resize_file("DEMOFILE.DAT", std::filesystem::file_size("DEMOFILE.DAT") - 30);
  ScriptedUser user;
  VESKO();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, kNoFile.text);
  EXPECT_TRUE(user.Properties().empty());  // never scanned
}

TEST_F(VeskoTest, AnEmptyFirstStringIsRefused) {
  MakeFile(20, {3});
  ScriptedUser user;
  user.Type(kParameters, kString1, "   ")
      .Type(kParameters, kString2, "HIT")
      .Type(kParameters, kString3, "HIT")
      .Type(kParameters, kString4, "HIT")
      .Click(kParameters, kOk)
      .Then([] {
        EXPECT_TRUE(testsupport::RequireWindow(kParameters).isVisible());
        EXPECT_TRUE(testsupport::HasFocus(kParameters, kString1));
        EXPECT_EQ(testsupport::EntryText(kParameters, kString2), "HIT");
      })
      .Click(kParameters, kCancel);
  VESKO();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "You must enter at least one Search parameter");
  EXPECT_EQ(user.Messages()[0].icon, QMessageBox::Information);
  EXPECT_TRUE(user.Properties().empty());
}

// Whether this process holds "DEMOFILE.DAT" open.
bool DataFileOpen() {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.filename() == "DEMOFILE.DAT") return true;
  }
  return false;
}

TEST_F(VeskoTest, CancelScansNothingAndLeavesTheFileOpen) {
  MakeFile(20, {3});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT").Click(kParameters, kCancel);
  VESKO();
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_TRUE(user.Properties().empty());
  EXPECT_EQ(rt::testing::FindWindow(kResults), nullptr);
  EXPECT_TRUE(DataFileOpen());
}

struct BatchCase {
  const char* name;
  std::uint32_t records;
  std::vector<std::uint32_t> hits;
};
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class VeskoBatchTest : public VeskoTest, public ::testing::WithParamInterface<BatchCase> {};

// Nine at first, then one per " Next &Item " until a press finds nothing;
// from then on the button is disabled and the gauge full.
TEST_P(VeskoBatchTest, ListsNineThenOneMorePerPress) {
  const BatchCase& c = GetParam();
  MakeFile(c.records, {c.hits.begin(), c.hits.end()});
  const std::size_t first = std::min<std::size_t>(9, c.hits.size());
  ScriptedUser user;
  user.Type(kParameters, kString1, "hit").Click(kParameters, kOk);
  user.Then([&] {
    ExpectListed({c.hits.begin(), c.hits.begin() + first});
    EXPECT_EQ(NextItemEnabled(), c.hits.size() >= 9);
    // Ran out in the first batch: the gauge is full from the first event.
    if (c.hits.size() < 9) {
      const std::vector<double> gauge = user.Values(kResults, kGauge);
      ASSERT_FALSE(gauge.empty());
      EXPECT_EQ(gauge.back(), 100.0);
    }
  });
  if (c.hits.size() >= 9) {
    for (std::size_t listed = 10; listed <= c.hits.size() + 1; ++listed) {
      user.Click(kResults, kNextItem).Then([&, listed] {
        const std::size_t shown = std::min(listed, c.hits.size());
        ExpectListed({c.hits.begin(), c.hits.begin() + shown});
        EXPECT_EQ(NextItemEnabled(), listed <= c.hits.size());
      });
    }
  }
  user.Click(kResults, kExit);
  VESKO();

  EXPECT_TRUE(user.Messages().empty());
  const std::vector<double> gauge = user.Values(kResults, kGauge);
  ASSERT_FALSE(gauge.empty());
  EXPECT_EQ(gauge.back(), 100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, VeskoBatchTest,
    ::testing::Values(BatchCase{"NoMatch", 20, {}}, BatchCase{"FewerThanNine", 20, {3, 7, 15}},
                      BatchCase{"ExactlyNine", 30, {1, 2, 4, 8, 10, 16, 20, 29, 30}},
                      BatchCase{"MoreThanNine", 40, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}}),
    [](const auto& info) { return std::string(info.param.name); });

// The gauge is set before each fetch, from the match fetched before.
TEST_F(VeskoTest, TheGaugeShowsThePreviousMatch) {
  MakeFile(20, {2, 5, 10});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk).Click(kResults, kExit);
  VESKO();
  const std::vector<double> gauge = user.Values(kResults, kGauge);
  ASSERT_GE(gauge.size(), 5u);
  EXPECT_EQ(std::vector<double>(gauge.begin(), gauge.begin() + 4),
            (std::vector<double>{0.0, 10.0, 25.0, 50.0}));
  for (std::size_t i = 4; i < gauge.size(); ++i) EXPECT_EQ(gauge[i], 100.0);
  for (const testsupport::PropertySet& set : user.Properties()) {
    if (set.control == kGauge) {
      EXPECT_EQ(set.name, "VALUE");
    }
  }
}

// The file's strip: a tick in the middle of each listed record's place, and
// the part read growing to the whole file once the matches ran out.
TEST_F(VeskoTest, TheFileStripMarksEachListedRecordAndWhatWasRead) {
  MakeFile(20, {2, 5, 10});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk).Click(kResults, kExit);
  VESKO();
  std::vector<double> marks, read;
  for (const testsupport::PropertySet& set : user.Properties()) {
    if (set.control != windows::search_results::kFileStrip) continue;
    (set.name == "MARK" ? marks : read).push_back(set.value);
  }
  EXPECT_EQ(marks, (std::vector<double>{7.5, 22.5, 47.5}));
  ASSERT_FALSE(read.empty());
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
  EXPECT_EQ(read.back(), 100.0);
}

// Beside the gauge and the button, words for what happened: nothing found
// at all, or the matches have run out; none while more may come.
TEST_F(VeskoTest, WordsSayThatNothingWasFoundOrNothingMoreIs) {
  const struct {
    const char* name;
    std::set<std::uint32_t> hits;
    const char* afterFirstBatch;
    const char* afterOnePress;  // nullptr: no press
  } cases[] = {
      {"none", {}, "No records found", nullptr},
      {"fewer than nine", {2, 5}, "No more records", nullptr},
      {"exactly nine", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "", "No more records"},
      {"ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile(20, c.hits);
    const auto expectWords = [](const char* words) {
      const auto& line = testsupport::Require<QLabel>(kResults, windows::search_results::kOutcomeLine);
      EXPECT_EQ(line.text().toStdString(), words);
      EXPECT_TRUE(line.isVisible());
      EXPECT_GE(line.width(), line.sizeHint().width());
    };
    ScriptedUser user;
    user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk).Then([&] { expectWords(c.afterFirstBatch); });
    if (c.afterOnePress != nullptr) {
      user.Click(kResults, kNextItem).Then([&] { expectWords(c.afterOnePress); });
    }
    user.Click(kResults, kExit);
    VESKO();
    rt::testing::ResetRuntime();
  }
}

TEST_F(VeskoTest, AFileWithoutRecordsFillsTheGaugeWithoutDividing) {
  MakeFile(0, {});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT")
      .Click(kParameters, kOk)
      .Then([] {
        ExpectListed({});
        EXPECT_FALSE(NextItemEnabled());
      })
      .Click(kResults, kExit);
  VESKO();
  const std::vector<double> gauge = user.Values(kResults, kGauge);
  ASSERT_FALSE(gauge.empty());
  for (double value : gauge) EXPECT_EQ(value, 100.0);
}

TEST_F(VeskoTest, AnEFindsEveryRecordWithAnEInAnyCase) {
  MakeFile({"ZZZZ", "ZeZZ", "ZZZZ", "ZZEZ", "ZZZZ"});

  ScriptedUser user;
  user.Type(kParameters, kString1, "E")
      .Click(kParameters, kOk)
      .Then([] {
        EXPECT_EQ(ListedPurch(), (std::vector<std::string>{"ZeZZ", "ZZEZ"}));
      })
      .Click(kResults, kExit);
  VESKO();
}

// Closing the parameters window runs the search with the strings as typed.
TEST_F(VeskoTest, TheParametersWindowClosedSearchesAsTyped) {
  MakeFile(20, {4, 6});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT")
      .CloseWindow(kParameters)
      .Then([] { ExpectListed({4, 6}); })
      .Click(kResults, kExit);
  VESKO();
}

TEST_F(VeskoTest, ASecondCallStartsAfresh) {
  MakeFile(40, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37});
  const std::vector<std::uint32_t> firstNine = {2, 3, 5, 7, 11, 13, 17, 19, 23};
  for (int call = 0; call < 2; ++call) {
    ScriptedUser user;
    user.Then([] { EXPECT_EQ(testsupport::EntryText(kParameters, kString1), ""); })
        .Type(kParameters, kString1, "HIT")
        .Click(kParameters, kOk)
        .Then([&] { ExpectListed(firstNine); })
        .Click(kResults, kNextItem)
        .Click(kResults, kExit);
    VESKO();
  }
}

// The search's file object still holds the old file when the creator
// makes a new one; the next search finds the new file's records.
TEST_F(VeskoTest, ACreateAfterASearchMakesTheFileAnew) {
  MakeFile(20, {3});
  {
    ScriptedUser user;
    user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk).Click(kResults, kExit);
    VESKO();
  }
  {
    ScriptedUser user;
    using namespace windows::creator_window;
    user.Type(kId, kRecordsEntry, "150")
        .Type(kId, kLastRecordTextEntry, "BRAND NEW LAST")
        .Click(kId, kBuildButton)
        .Click(kId, kExitButton);
    CREATOR();
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "You now created a random DemoFile with 150 records");
  }
  ScriptedUser user;
  user.Type(kParameters, kString1, "BRAND NEW LAST")
      .Click(kParameters, kOk)
      .Then([] {
        EXPECT_EQ(ListedPurch(), (std::vector<std::string>{"BRAND NEW LAST"}));
      })
      .Click(kResults, kExit);
  VESKO();
}


// What the figures line of the results window shows.
std::string FiguresShown() {
  return testsupport::Require<QLabel>(kResults, windows::search_results::kFiguresLine).text().toStdString();
}

// "Scanned 2.8 kB in 41 µs (68.3 MB/s)": measured figures with their units,
// as the command line writes sizes, and ", stopped" after them exactly when
// the user stopped a scan.
bool IsFiguresLine(const std::string& line, bool stopped = false) {
  static const std::string kFigures =
      "Scanned [0-9]+(\\.[0-9])? (bytes?|kB|MB|GB) in [0-9]+(\\.[0-9])? (\xC2\xB5s|ms|s)"
      "( \\([0-9]+(\\.[0-9])? (bytes?|kB|MB|GB)/s\\))?";
  static const std::regex kLine(kFigures), kStoppedLine(kFigures + ", stopped");
  return std::regex_match(line, stopped ? kStoppedLine : kLine);
}

// The text the frame's status bar shows at rest, if it shows it.
std::string FrameStatus() {
  auto* bar = testsupport::RequireWindow(windows::app_frame::kId).findChild<QStatusBar*>();
  if (bar == nullptr) return "no status bar";
  const QLabel* resting = bar->findChild<QLabel*>();
  if (resting == nullptr) return "nothing";
  return resting->isVisible() ? resting->text().toStdString() : "covered by \"" + bar->currentMessage().toStdString() + "\"";
}

TEST_F(VeskoTest, TheFiguresFollowEverySearchAndPressAndStayOnTheFrame) {
  MakeFile(40, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37});
  samples::SampleVariables variables;
  const testsupport::SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  std::string afterSearch, afterPress;
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT")
      .Click(kParameters, kOk)
      .Then([&] {
        afterSearch = FiguresShown();
        EXPECT_TRUE(IsFiguresLine(afterSearch)) << afterSearch;
        EXPECT_TRUE(testsupport::RequireControl(kResults, windows::search_results::kFiguresLine).isVisible());
      })
      .Click(kResults, kNextItem)
      .Then([&] {
        afterPress = FiguresShown();
        EXPECT_TRUE(IsFiguresLine(afterPress)) << afterPress;
      })
      .Click(kResults, kExit);
  VESKO();
  EXPECT_FALSE(afterSearch.empty());
  // The frame shows the last line once the results window is gone, also
  // when a toolbar button gets the focus back.
  QTest::qWait(20);
  EXPECT_EQ(FrameStatus(), afterPress);
}

// The frame's figures are of the file that was searched: a refused build
// keeps that file and them, a new file takes them away.
TEST_F(VeskoTest, TheFrameForgetsTheFiguresOfAFileRebuilt) {
  MakeFile(20, {3});
  samples::SampleVariables variables;
  const testsupport::SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  {
    ScriptedUser user;
    user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk).Click(kResults, kExit);
    VESKO();
  }
  const std::string figures = FrameStatus();
  ASSERT_TRUE(IsFiguresLine(figures)) << figures;
  using namespace windows::creator_window;
  ScriptedUser user;
  user.Type(kId, kRecordsEntry, "99")
      .Type(kId, kLastRecordTextEntry, "NEW")
      .Click(kId, kBuildButton)
      .Then([&] { EXPECT_EQ(FrameStatus(), figures); })
      .Type(kId, kRecordsEntry, "150")
      .Click(kId, kBuildButton)
      .Then([] { EXPECT_EQ(FrameStatus(), ""); })
      .Click(kId, kExitButton);
  CREATOR();
  EXPECT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(FrameStatus(), "");
}

struct StopCase {
  const char* name;
  int scan;  // the scan (1 is the first) during which the user stops
  bool close;  // closes the window, or presses "  E&xit  "
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class VeskoStopTest : public VeskoTest, public ::testing::WithParamInterface<StopCase> {};

// While a scan runs, "  E&xit  " and the close box stop it, and the search
// ends as after "  E&xit  ": nothing more is scanned or listed.
TEST_P(VeskoStopTest, StoppingDuringAScanEndsTheSearch) {
  const StopCase& c = GetParam();
  MakeFile(40, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37});
  samples::SampleVariables variables;
  const testsupport::SampleWindow frame(windows::app_frame::kId, variables);
  frame.Open();
  int scans = 0;
  std::size_t listedWhenStopped = 0;
  rt::testing::SetOffThreadHook([&] {
    if (++scans != c.scan) return;
    listedWhenStopped = ListedPurch().size();
    if (c.close) {
      testsupport::CloseAsUser(kResults);
    } else {
      testsupport::ClickAsUser(kResults, kExit);
    }
  });
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT").Click(kParameters, kOk);
  if (c.scan > 9) user.Click(kResults, kNextItem);
  VESKO();
  EXPECT_EQ(scans, c.scan) << "scanned on after the stop";
  // The list shows the first batch once it is complete.
  EXPECT_EQ(listedWhenStopped, c.scan > 9 ? 9u : 0u);
  EXPECT_EQ(rt::testing::FindWindow(kResults), nullptr);
  EXPECT_TRUE(user.Messages().empty());
  // The frame's figures say that the search was stopped.
  EXPECT_TRUE(IsFiguresLine(FrameStatus(), true)) << FrameStatus();
}

INSTANTIATE_TEST_SUITE_P(
    Stops, VeskoStopTest,
    ::testing::Values(StopCase{"ExitDuringTheFirstScan", 1, false}, StopCase{"CloseDuringTheFirstBatch", 4, true},
                      StopCase{"ExitDuringANextItem", 10, false}, StopCase{"CloseDuringANextItem", 10, true}),
    [](const auto& info) { return std::string(info.param.name); });

enum class PressBy { kClick, kAccessLetter, kEnterInTheList };

struct PressCase {
  const char* name;
  std::uint32_t hits;  // records 1 to `hits` of 40 match
  PressBy by;
  // The scan (1 is the first) during which all presses come; 0: one press
  // every 10 ms once the first batch is listed.
  int duringScan;
};
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class VeskoPressTest : public VeskoTest, public ::testing::WithParamInterface<PressCase> {};

void PressNextItem(PressBy by) {
  switch (by) {
    case PressBy::kClick: testsupport::ClickAsUser(kResults, kNextItem); break;
    case PressBy::kAccessLetter: testsupport::PressKey(kResults, Qt::Key_I, Qt::AltModifier); break;
    case PressBy::kEnterInTheList:
      EXPECT_TRUE(testsupport::HasFocus(kResults, kList));
      testsupport::PressKey(kResults, Qt::Key_Return);
      break;
  }
}

// Twenty presses of " Next &Item ", made one every 10 ms after the first
// batch or all while one scan runs (of the first batch, or of a press),
// list twenty more records, in file order, each once; presses past the last
// match are dropped once the button is disabled, and nothing is scanned
// after that.
TEST_P(VeskoPressTest, EveryPressListsOneMoreUntilTheEnd) {
  const PressCase& c = GetParam();
  constexpr int kPresses = 20;
  std::set<std::uint32_t> hits;
  for (std::uint32_t k = 1; k <= c.hits; ++k) hits.insert(k);
  MakeFile(40, hits);
  int scans = 0;
  int made = 0;
  rt::testing::SetOffThreadHook([&] {
    ++scans;
    if (scans != c.duringScan) return;
    while (made < kPresses) {
      ++made;
      PressNextItem(c.by);
    }
  });
  QTimer ticker;
  ticker.setInterval(10);
  int idleTicks = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (made == kPresses || c.duringScan != 0) {
      // Presses that raised no event leave the loop waiting: the test ends
      // instead of hanging.
      if (++idleTicks == 200) {
        ADD_FAILURE() << "the loop waits for an event the presses never raised";
        ticker.stop();
        testsupport::CloseAsUser(kResults);
      }
      return;
    }
    ++made;
    PressNextItem(c.by);
  });
  ScriptedUser user;
  user.Type(kParameters, kString1, "hit").Click(kParameters, kOk);
  bool started = false;
  std::vector<std::string> listed;
  bool nextItemEnabled = false;
  // A loop waits only once every event before it has been handled.
  user.AtEveryFurtherWait([&] {
    if (!started) {
      started = true;
      ticker.start();
      if (c.duringScan > 9) {
        ++made;
        PressNextItem(c.by);  // starts the scan during which the rest come
        return;
      }
    }
    if (made == kPresses) {
      ticker.stop();
      listed = ListedPurch();
      nextItemEnabled = NextItemEnabled();
      testsupport::ClickAsUser(kResults, kExit);
    }
  });
  VESKO();

  const std::uint32_t expected = std::min<std::uint32_t>(9 + kPresses, c.hits);
  std::vector<std::uint32_t> records;
  for (std::uint32_t k = 1; k <= expected; ++k) records.push_back(k);
  EXPECT_EQ(listed, Hits(records));
  EXPECT_EQ(nextItemEnabled, expected < c.hits);
  // Nine scans for the first batch, one per record listed after it, and
  // one that found nothing more if the matches ran out.
  EXPECT_EQ(scans, static_cast<int>(expected) + (expected == c.hits ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, VeskoPressTest,
    ::testing::Values(PressCase{"ClicksEveryTenMilliseconds", 40, PressBy::kClick, 0},
                      PressCase{"AccessLetterEveryTenMilliseconds", 40, PressBy::kAccessLetter, 0},
                      PressCase{"EnterEveryTenMilliseconds", 40, PressBy::kEnterInTheList, 0},
                      PressCase{"AccessLetterDuringOneScan", 40, PressBy::kAccessLetter, 10},
                      PressCase{"EnterDuringOneScan", 40, PressBy::kEnterInTheList, 10},
                      PressCase{"ClicksDuringTheFirstBatch", 40, PressBy::kClick, 5},
                      PressCase{"PastTheEndDuringOneScan", 14, PressBy::kAccessLetter, 10}),
    [](const auto& info) { return std::string(info.param.name); });


// Enter in a field searches, as "&OK"; Escape leaves the results, as
// "  E&xit  ".
TEST_F(VeskoTest, EnterSearchesAndEscapeLeaves) {
  MakeFile(20, {4, 6});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT")
      .Press(kParameters, Qt::Key_Return)
      .Then([] { ExpectListed({4, 6}); })
      .Press(kResults, Qt::Key_Escape);
  VESKO();
  EXPECT_EQ(rt::testing::FindWindow(kResults), nullptr);
}

// Escape in the parameters window is "&Cancel": nothing is scanned.
TEST_F(VeskoTest, EscapeCancelsTheParameters) {
  MakeFile(20, {4, 6});
  ScriptedUser user;
  user.Type(kParameters, kString1, "HIT").Press(kParameters, Qt::Key_Escape);
  VESKO();
  EXPECT_TRUE(user.Properties().empty());
}

}  // namespace
}  // namespace fleetscan::procedures
