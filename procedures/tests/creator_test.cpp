// CREATOR driven through its real window: typing, clicks and messages.
#include "procedures/creator.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "procedures/demo_build.h"
#include "runtime/datafile/datafile.h"
#include "runtime/gui/testing.h"
#include "runtime/core/texts.h"
#include "tests/support/in_scratch_folder.h"
#include "tests/support/whole_files.h"
#include "tests/support/window_driver.h"
#include "windows/creator_window.h"

namespace fleetscan::procedures {

namespace {

using testsupport::Message;
using testsupport::ReadWholeFile;
using testsupport::ScriptedUser;

constexpr std::string_view kWindow = windows::creator_window::kId;
using windows::creator_window::kGauge;
using windows::creator_window::kRecordsEntry;
constexpr rt::Equate kTextEntry = windows::creator_window::kLastRecordTextEntry;
constexpr rt::Equate kBuild = windows::creator_window::kBuildButton;
constexpr rt::Equate kExit = windows::creator_window::kExitButton;

// A finished file of 100 records whose last one holds "OLD".
void MakeOldFile() {
  rt::DemoFile file("DEMOFILE.DAT");
  char text[kLastRecordTextWidth];
  rt::AssignString(text, sizeof text, "OLD", 3);
  ASSERT_EQ(BuildDemoFile(file, 100, text, [](std::int32_t) {}), "");
}

std::string Purch(const rt::DemRecord& DEM) { return std::string(DEM.PURCH, sizeof DEM.PURCH); }

struct CreatorCase {
  const char* name;
  std::string records;  // typed into the number entry; empty: left as it is
  std::string text;     // typed into the text entry; empty: left blank
  Message refusal;      // the one message of a refused build
  rt::Equate focus;     // the entry that gets the focus back after a refusal
};
void PrintTo(const CreatorCase& c, std::ostream* out) { *out << c.name; }

class CreatorRefusalTest : public testsupport::WindowTest,
                           public ::testing::WithParamInterface<CreatorCase> {};

TEST_P(CreatorRefusalTest, RefusesWithTheFirstFaultAndKeepsTheFile) {
  const CreatorCase& c = GetParam();
  testsupport::InScratchFolder folder;
  MakeOldFile();
  const std::string old = ReadWholeFile("DEMOFILE.DAT");

  ScriptedUser user;
  if (!c.records.empty()) user.Type(kWindow, kRecordsEntry, c.records);
  if (!c.text.empty()) user.Type(kWindow, kTextEntry, c.text);
  user.Click(kWindow, kBuild)
      .Then([&] {
        EXPECT_TRUE(testsupport::HasFocus(kWindow, c.focus));
        EXPECT_TRUE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
        EXPECT_TRUE(testsupport::RequireControl(kWindow, kExit).isEnabled());
      })
      .Click(kWindow, kExit);
  CREATOR();

  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, c.refusal.text);
  EXPECT_EQ(user.Messages()[0].caption, "");
  EXPECT_EQ(user.Messages()[0].icon, c.refusal.icon);
  EXPECT_TRUE(user.Values(kWindow, kGauge).empty());
  EXPECT_TRUE(ReadWholeFile("DEMOFILE.DAT") == old);
}

const Message kTooFew{"Try at least 100 records!", "", QMessageBox::NoIcon, ""};
const Message kNoText{"Enter a string for the last record please.", "", QMessageBox::Information, ""};

INSTANTIATE_TEST_SUITE_P(
    Refusals, CreatorRefusalTest,
    ::testing::Values(CreatorCase{"NinetyNine", "99", "TEXT", kTooFew, kRecordsEntry},
                      CreatorCase{"Untouched", "", "", kTooFew, kRecordsEntry},
                      CreatorCase{"Negative", "-5", "TEXT", kTooFew, kRecordsEntry},
                      CreatorCase{"BlankText", "100", "", kNoText, kTextEntry},
                      CreatorCase{"OnlyBlanks", "100", "   ", kNoText, kTextEntry},
                      CreatorCase{"BothWrong", "99", "", kTooFew, kRecordsEntry}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs CREATOR with one build request, then "&Exit". Whatever the build's
// outcome, "&Build" stays disabled and "&Exit" is back after it: one build
// per call.
void BuildAndLeave(ScriptedUser& user, const std::string& records, const std::string& text) {
  user.Type(kWindow, kRecordsEntry, records)
      .Type(kWindow, kTextEntry, text)
      .Click(kWindow, kBuild)
      .Then([] {
        EXPECT_FALSE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
        EXPECT_TRUE(testsupport::RequireControl(kWindow, kExit).isEnabled());
      })
      .Click(kWindow, kExit);
  CREATOR();
}

struct BuildCase {
  const char* name;
  int records;
  std::string text;
};
void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class CreatorBuildTest : public testsupport::WindowTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(CreatorBuildTest, BuildsTheFileWithTheGaugeOnEveryRecord) {
  const BuildCase& c = GetParam();
  testsupport::InScratchFolder folder;
  MakeOldFile();

  ScriptedUser user;
  user.OnProperty([](const testsupport::PropertySet&) {
    // Both buttons stay disabled while the build runs.
    EXPECT_FALSE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
    EXPECT_FALSE(testsupport::RequireControl(kWindow, kExit).isEnabled());
  });
  BuildAndLeave(user, std::to_string(c.records), c.text);

  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            "You now created a random DemoFile with " + std::to_string(c.records) + " records");
  EXPECT_EQ(user.Messages()[0].icon, QMessageBox::NoIcon);

  const std::vector<double> gauge = user.Values(kWindow, kGauge);
  ASSERT_EQ(gauge.size(), static_cast<std::size_t>(c.records));
  for (int r = 1; r <= c.records; ++r) {
    EXPECT_DOUBLE_EQ(gauge[r - 1], 100.0 * r / c.records) << "record " << r;
  }
  EXPECT_EQ(gauge.back(), 100.0);
  for (const testsupport::PropertySet& set : user.Properties()) EXPECT_EQ(set.name, "value");

  rt::DemoFile file("DEMOFILE.DAT");
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(file), 0) << rt::LastErrorText(file);
  ASSERT_EQ(rt::RecordCount(file), static_cast<std::uint32_t>(c.records));
  rt::GetRecordByNumber(file, static_cast<std::uint32_t>(c.records));
  std::string expected = c.text;
  expected.resize(kLastRecordTextWidth, ' ');
  EXPECT_EQ(Purch(file.DEM), expected);
  rt::GetRecordByNumber(file, static_cast<std::uint32_t>(c.records) - 1);
  EXPECT_NE(Purch(file.DEM), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, CreatorBuildTest,
    ::testing::Values(BuildCase{"Hundred", 100, "THE LAST ONE"},
                      BuildCase{"ThreeHundred", 300, "X"},
                      BuildCase{"ThirtyCharacters", 100, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
                      BuildCase{"LeadingBlanks", 100, "   LEADING BLANKS"}),
    [](const auto& info) { return std::string(info.param.name); });

using CreatorFailureTest = testsupport::WindowTest;
using CreatorCloseTest = testsupport::WindowTest;

// Builds 100 records through the window when the build must fail: the one
// message names the file and the system's reason, as an error, and the user
// can leave but not build again.
void FailingBuild(const std::string& reason) {
  ScriptedUser user;
  BuildAndLeave(user, "100", "TEXT");

  ASSERT_EQ(user.Messages().size(), 1u);
  const Message& message = user.Messages()[0];
  EXPECT_NE(message.text.find("DEMOFILE.DAT"), std::string::npos) << message.text;
  EXPECT_NE(message.text.find(reason), std::string::npos) << message.text;
  EXPECT_EQ(message.caption, "");
  EXPECT_EQ(message.icon, QMessageBox::Critical);
}

TEST_F(CreatorFailureTest, AFolderOfTheFilesName) {
  testsupport::InScratchFolder folder;
  std::filesystem::create_directory("DEMOFILE.DAT");
  FailingBuild("Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory("DEMOFILE.DAT"));
}

TEST_F(CreatorFailureTest, AnotherBuildOfTheSameFileKeepsTheOldFile) {
  testsupport::InScratchFolder folder;
  MakeOldFile();
  const std::string old = ReadWholeFile("DEMOFILE.DAT");
  rt::DemoFile other("DEMOFILE.DAT");
  rt::CreateFile(other);  // left running through the creator's build
  ASSERT_EQ(rt::LastError(other), 0) << rt::LastErrorText(other);
  FailingBuild("another build of this file is running");
  rt::CloseFile(other);
  EXPECT_TRUE(ReadWholeFile("DEMOFILE.DAT") == old);
}

// A close request during the build neither stops it nor is lost.
TEST_F(CreatorCloseTest, AClosedWindowClosesAfterTheBuild) {
  testsupport::InScratchFolder folder;

  ScriptedUser user;
  user.OnProperty([](const testsupport::PropertySet& set) {
    if (set.value == 50.0) testsupport::CloseAsUser(kWindow);
  });
  user.Type(kWindow, kRecordsEntry, "1000").Type(kWindow, kTextEntry, "TEXT").Click(kWindow, kBuild);
  CREATOR();  // returns without "&Exit"

  EXPECT_EQ(user.Values(kWindow, kGauge).size(), 1000u);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "You now created a random DemoFile with 1000 records");
  rt::DemoFile file("DEMOFILE.DAT");
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  EXPECT_EQ(rt::RecordCount(file), 1000u);
}

}  // namespace

}  // namespace fleetscan::procedures

namespace fleetscan::procedures {
namespace {

// Enter in a field builds, as "&Build"; once "&Build" is disabled Enter does
// nothing, and Escape leaves, as "&Exit".
TEST_F(CreatorCloseTest, EnterBuildsAndEscapeLeaves) {
  testsupport::InScratchFolder folder;
  ScriptedUser user;
  user.Type(kWindow, kRecordsEntry, "100")
      .Type(kWindow, kTextEntry, "BY ENTER")
      .Press(kWindow, Qt::Key_Return)
      .Then([] { testsupport::PressKey(kWindow, Qt::Key_Return); })  // "&Build" is disabled now
      .Press(kWindow, Qt::Key_Escape);
  CREATOR();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "You now created a random DemoFile with 100 records");
}

}  // namespace
}  // namespace fleetscan::procedures

namespace fleetscan::procedures {
namespace {

std::string StatusLine() {
  return testsupport::Require<QLabel>(kWindow, windows::creator_window::kStatusLine).text().toStdString();
}

// The window says what the build is doing where the gauge cannot: that the
// file is being saved once the gauge is full, and that a close request is
// taken once the build is done.
TEST_F(CreatorCloseTest, TheStatusLineSaysSavingAndThatTheCloseWaits) {
  struct Case {
    const char* name;
    bool close;
    const char* atHalf;
    const char* whenFull;
    const char* afterTheBuild;
  };
  const Case table[] = {
      {"NoClose", false, "", "Saving the file to disk", ""},
      {"CloseAtHalf", true, "Closing when the build is done",
       "Saving the file to disk; closing when the build is done", "Closing when the build is done"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    testsupport::InScratchFolder folder;
    std::string atHalf = "unseen", whenFull = "unseen", afterTheBuild = "unseen";
    ScriptedUser user;
    user.OnProperty([&](const testsupport::PropertySet& set) {
      if (set.value == 50.0) {
        if (c.close) testsupport::CloseAsUser(kWindow);
      } else if (set.value == 51.0) {
        atHalf = StatusLine();
      } else if (set.value == 100.0) {
        whenFull = StatusLine();
      }
    });
    user.OnMessage([&](const testsupport::Message&) { afterTheBuild = StatusLine(); });
    user.Type(kWindow, kRecordsEntry, "1000").Type(kWindow, kTextEntry, "TEXT").Click(kWindow, kBuild);
    if (!c.close) user.Click(kWindow, kExit);
    CREATOR();
    EXPECT_EQ(atHalf, c.atHalf);
    EXPECT_EQ(whenFull, c.whenFull);
    EXPECT_EQ(afterTheBuild, c.afterTheBuild);
    ASSERT_EQ(user.Messages().size(), 1u);
  }
}

}  // namespace
}  // namespace fleetscan::procedures
