// CREATOR driven through its real window: typing, clicks and messages.
#include "procedures/creator.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "procedures/demo_build.h"
#include "runtime/core/clock.h"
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
constexpr std::string_view kStopQuestion = "Stop the build? DEMOFILE.DAT stays as it was.";

// A finished file of 100 records whose last one holds "OLD".
void MakeOldFile() {
  rt::DemoFile file("DEMOFILE.DAT");
  char text[kLastRecordTextWidth];
  rt::AssignString(text, sizeof text, "OLD", 3);
  const rt::Status built = BuildDemoFile(file, 100, text, [](std::int32_t) { return true; });
  ASSERT_TRUE(built.ok()) << built.ToString();
}

std::string Purch(const rt::DemRecord& DEM) { return std::string(DEM.PURCH, sizeof DEM.PURCH); }

// A build its caller stops after a record is a cancel, not a failure: the
// old file stays whole and nothing of the build is left beside it.
TEST(DemoBuildTest, ABuildStoppedByItsCallerKeepsTheOldFile) {
  testsupport::InScratchFolder folder;
  MakeOldFile();
  const std::string old = ReadWholeFile("DEMOFILE.DAT");
  const auto names = testsupport::EntriesOfCurrentFolder;
  const std::vector<std::string> before = names();
  rt::DemoFile file("DEMOFILE.DAT");
  char text[kLastRecordTextWidth];
  rt::AssignString(text, sizeof text, "NEW", 3);
  std::int32_t calls = 0;
  const rt::Status stopped = BuildDemoFile(file, 500, text, [&calls](std::int32_t written) {
    ++calls;
    return written < 50;
  });
  EXPECT_TRUE(stopped.IsCancelled()) << stopped.ToString();
  EXPECT_EQ(stopped.message(), "DEMOFILE.DAT: the build was stopped; nothing was replaced");
  EXPECT_EQ(calls, 50);
  EXPECT_EQ(ReadWholeFile("DEMOFILE.DAT"), old);
  EXPECT_EQ(names(), before);
}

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

// Runs CREATOR with one build request that succeeds, then "&Exit". After
// the build "&Build" stays disabled and "&Exit" is back: one build per call.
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

  // The records are written off the GUI thread, which takes events
  // meanwhile: the window stays live however long the build.
  int offThread = 0;
  rt::testing::SetOffThreadHook([&offThread] { ++offThread; });
  ScriptedUser user;
  user.OnProperty([](const testsupport::PropertySet&) {
    // Both buttons stay disabled while the build runs.
    EXPECT_FALSE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
    EXPECT_FALSE(testsupport::RequireControl(kWindow, kExit).isEnabled());
  });
  BuildAndLeave(user, std::to_string(c.records), c.text);
  rt::testing::SetOffThreadHook({});
  EXPECT_EQ(offThread, 1);

  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            "You now created a random DemoFile with " + std::to_string(c.records) + " records");
  EXPECT_EQ(user.Messages()[0].icon, QMessageBox::NoIcon);

  const std::vector<double> gauge = user.Values(kWindow, kGauge);
  ASSERT_EQ(gauge.size(), static_cast<std::size_t>(c.records));
  for (int r = 1; r <= c.records; ++r) {
    ASSERT_EQ(gauge[r - 1], static_cast<double>(r) / c.records * 100.0) << "record " << r;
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
                      BuildCase{"LeadingBlanks", 100, "   LEADING BLANKS"},
                      BuildCase{"OneMoreThanARun", 8193, "PAST THE FIRST RUN"}),
    [](const auto& info) { return std::string(info.param.name); });

using CreatorFailureTest = testsupport::WindowTest;
using CreatorCloseTest = testsupport::WindowTest;

// A file size limit on the process, with SIGXFSZ ignored so that a write
// past it fails with EFBIG instead of ending the test; both undone by Lift.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  void Lift() {
    if (lifted_) return;
    lifted_ = true;
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool lifted_ = false;
};

std::vector<std::string> Entries() { return testsupport::EntriesOfCurrentFolder(); }

constexpr std::string_view kNotOursText = "Notes, not records\n";
constexpr std::string_view kNotOursRefusal =
    "DEMOFILE.DAT: is not a demo data file, so it is not replaced. "
    "Move it away or delete it, then press Build again.";

void ExpectBuilt(std::int32_t records, const std::string& text) {
  rt::DemoFile file("DEMOFILE.DAT");
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(file), 0) << rt::LastErrorText(file);
  ASSERT_EQ(rt::RecordCount(file), static_cast<std::uint32_t>(records));
  rt::GetRecordByNumber(file, static_cast<std::uint32_t>(records));
  std::string expected = text;
  expected.resize(kLastRecordTextWidth, ' ');
  EXPECT_EQ(Purch(file.DEM), expected);
}

enum class Press { kClick, kAccessLetter, kEnter };

// Presses "&Build" as the user chooses. A disabled "&Build" would take the
// press without an event and leave the loop waiting for ever: then the
// window is closed instead, and the test fails.
void PressBuild(Press how) {
  if (!testsupport::RequireControl(kWindow, kBuild).isEnabled()) {
    ADD_FAILURE() << "\"&Build\" is disabled";
    testsupport::CloseAsUser(kWindow);
    return;
  }
  switch (how) {
    case Press::kClick: testsupport::ClickAsUser(kWindow, kBuild); break;
    case Press::kAccessLetter: testsupport::PressKey(kWindow, Qt::Key_B, Qt::AltModifier); break;
    case Press::kEnter: testsupport::PressKey(kWindow, Qt::Key_Return); break;
  }
}

// A build that fails or is refused leaves the window ready for another: the
// failure is shown as an error naming the file and the reason, "&Build" and
// "&Exit" come back with the focus on "&Build", and once the user has mended
// the cause, "&Build" pressed again (by mouse, access letter or Enter) makes
// the file; after that success "&Build" stays disabled.
TEST_F(CreatorFailureTest, AFailedBuildCanBeBuiltAgainOnceTheCauseIsMended) {
  std::optional<rt::DemoFile> other;
  std::optional<FileSizeLimit> limit;
  std::string old;
  const auto keepsTheOldFile = [&] { EXPECT_TRUE(ReadWholeFile("DEMOFILE.DAT") == old); };
  struct Case {
    const char* name;
    std::function<void()> cause;
    std::string reason;  // in the message, after the file's name
    bool moveAway;       // the message says to move the file away or delete it
    std::function<void()> kept;
    std::function<void()> mend;
    Press again;
  };
  const Case table[] = {
      {"AFolderOfTheFilesName", [] { std::filesystem::create_directory("DEMOFILE.DAT"); },
       "Is a directory", false, [] { EXPECT_TRUE(std::filesystem::is_directory("DEMOFILE.DAT")); },
       [] { std::filesystem::remove("DEMOFILE.DAT"); }, Press::kClick},
      {"AnotherBuildOfTheSameFile",
       [&] {
         MakeOldFile();
         old = ReadWholeFile("DEMOFILE.DAT");
         other.emplace("DEMOFILE.DAT");
         rt::CreateFile(*other);  // left running through the creator's build
         ASSERT_EQ(rt::LastError(*other), 0) << rt::LastErrorText(*other);
       },
       "another build of this file is running", false, keepsTheOldFile, [&] { other.reset(); },
       Press::kAccessLetter},
      {"AWriteFailsOnTheFileSizeLimit",
       [&] {
         MakeOldFile();
         old = ReadWholeFile("DEMOFILE.DAT");
         limit.emplace(20000);  // well below the new file's 69,000 bytes of records
       },
       "File too large", false, keepsTheOldFile, [&] { limit->Lift(); }, Press::kEnter},
      {"AFileNotOurs", [] { testsupport::WriteWholeFile("DEMOFILE.DAT", kNotOursText); },
       "is not a demo data file, so it is not replaced", true,
       [] { EXPECT_EQ(ReadWholeFile("DEMOFILE.DAT"), kNotOursText); },
       [] { std::filesystem::rename("DEMOFILE.DAT", "NOTES.TXT"); }, Press::kAccessLetter},
  };
  // One case a call, so that a failed assertion ends only its case.
  const auto run = [&](const Case& c) {
    testsupport::InScratchFolder folder;
    c.cause();

    ScriptedUser user;
    user.Type(kWindow, kRecordsEntry, "1000")
        .Type(kWindow, kTextEntry, "AGAIN")
        .Click(kWindow, kBuild)
        .Then([&] {
          EXPECT_TRUE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
          EXPECT_TRUE(testsupport::RequireControl(kWindow, kExit).isEnabled());
          EXPECT_TRUE(testsupport::HasFocus(kWindow, kBuild));
          c.kept();
          c.mend();
        })
        .Do([&] { PressBuild(c.again); })
        .Then([] {
          EXPECT_FALSE(testsupport::RequireControl(kWindow, kBuild).isEnabled());
          EXPECT_TRUE(testsupport::RequireControl(kWindow, kExit).isEnabled());
        })
        .Click(kWindow, kExit);
    CREATOR();
    other.reset();
    limit.reset();

    ASSERT_EQ(user.Messages().size(), 2u);
    const Message& failure = user.Messages()[0];
    EXPECT_EQ(failure.text.rfind("DEMOFILE.DAT: ", 0), 0u) << failure.text;
    EXPECT_NE(failure.text.find(c.reason), std::string::npos) << failure.text;
    EXPECT_EQ(failure.text.find("Move it away") != std::string::npos, c.moveAway) << failure.text;
    EXPECT_EQ(failure.caption, "");
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_EQ(user.Messages()[1].text, "You now created a random DemoFile with 1000 records");
    EXPECT_EQ(user.Messages()[1].icon, QMessageBox::NoIcon);
    ExpectBuilt(1000, "AGAIN");
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

// A file that is not a demo data file is kept as it is, nothing is left
// beside it, and the message says what the user can do about it.
TEST_F(CreatorFailureTest, AFileNotOursIsKeptAndTheMessageSaysHowToGetItOutOfTheWay) {
  testsupport::InScratchFolder folder;
  testsupport::WriteWholeFile("DEMOFILE.DAT", kNotOursText);

  ScriptedUser user;
  user.Type(kWindow, kRecordsEntry, "100")
      .Type(kWindow, kTextEntry, "TEXT")
      .Click(kWindow, kBuild)
      .Then([] { EXPECT_TRUE(testsupport::RequireControl(kWindow, kBuild).isEnabled()); })
      .Click(kWindow, kExit);
  CREATOR();

  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, kNotOursRefusal);
  EXPECT_EQ(user.Messages()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(ReadWholeFile("DEMOFILE.DAT"), kNotOursText);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DEMOFILE.DAT"});
}

// A close request during the build that the user lets the build go on
// after is not lost: the window closes once the build is done.
TEST_F(CreatorCloseTest, AClosedWindowClosesAfterTheBuild) {
  testsupport::InScratchFolder folder;

  ScriptedUser user;
  user.OnProperty([](const testsupport::PropertySet& set) {
    if (set.value == 50.0) testsupport::CloseAsUser(kWindow);
  });
  user.Answer("Continue Building");
  user.Type(kWindow, kRecordsEntry, "1000").Type(kWindow, kTextEntry, "TEXT").Click(kWindow, kBuild);
  CREATOR();  // returns without "&Exit"

  EXPECT_EQ(user.Values(kWindow, kGauge).size(), 1000u);
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[0].text, kStopQuestion);
  EXPECT_EQ(user.Messages()[1].text, "You now created a random DemoFile with 1000 records");
  rt::DemoFile file("DEMOFILE.DAT");
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  EXPECT_EQ(rt::RecordCount(file), 1000u);
}

// A close request during a build, by Escape, the Quit keys or the close box, asks once
// whether to stop it. Stopped, the build ends at once: the old file stays
// byte for byte, nothing of the build is left beside it, and the window
// closes without a further message. Let go on, the build runs to its end
// and says so, a further request does not ask again, and the window closes
// once the build is done.
TEST_F(CreatorCloseTest, ACloseRequestDuringTheBuildAsksOnceWhetherToStopIt) {
  const std::function<void()> escape = [] { testsupport::PressKey(kWindow, Qt::Key_Escape); };
  const std::function<void()> closeBox = [] { testsupport::CloseAsUser(kWindow); };
  // As when the build has gone on long enough for the window to be held.
  const std::function<void()> escapeWhileHeld = [] {
    testsupport::RequireWindow(kWindow).setEnabled(false);
    testsupport::PressKey(kWindow, Qt::Key_Escape);
  };
  // The Quit keys, which close the frame, close this window where no frame
  // is bound.
  const std::function<void()> quitKeysWhileHeld = [] {
    testsupport::RequireWindow(kWindow).setEnabled(false);
    testsupport::PressKey(kWindow, Qt::Key_Q, Qt::ControlModifier);
  };
  const struct {
    const char* name;
    const std::function<void()>& request;
    bool stop;
  } table[] = {
      {"EscapeStops", escape, true},
      {"EscapeOnTheHeldWindowStops", escapeWhileHeld, true},
      {"QuitKeysOnTheHeldWindowStop", quitKeysWhileHeld, true},
      {"CloseBoxStops", closeBox, true},
      {"EscapeGoesOn", escape, false},
      {"CloseBoxGoesOn", closeBox, false},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    testsupport::InScratchFolder folder;
    MakeOldFile();
    const std::string old = ReadWholeFile("DEMOFILE.DAT");
    const std::vector<std::string> before = Entries();

    ScriptedUser user;
    user.OnProperty([&](const testsupport::PropertySet& set) {
      if (set.value == 50.0 || set.value == 75.0) c.request();
    });
    user.Answer(c.stop ? "Stop Building" : "Continue Building");
    user.Type(kWindow, kRecordsEntry, "1000").Type(kWindow, kTextEntry, "NEW").Click(kWindow, kBuild);
    CREATOR();  // returns without "&Exit"

    ASSERT_FALSE(user.Messages().empty());
    const Message& question = user.Messages()[0];
    EXPECT_EQ(question.text, kStopQuestion);
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Stop Building", "Continue Building"}));
    if (c.stop) {
      EXPECT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Values(kWindow, kGauge).size(), 500u) << "went on after the stop";
      EXPECT_TRUE(ReadWholeFile("DEMOFILE.DAT") == old);
      EXPECT_EQ(Entries(), before);
    } else {
      ASSERT_EQ(user.Messages().size(), 2u);
      EXPECT_EQ(user.Messages()[1].text, "You now created a random DemoFile with 1000 records");
      ExpectBuilt(1000, "NEW");
    }
  }
}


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


std::string StatusLine() {
  return testsupport::Require<QLabel>(kWindow, windows::creator_window::kStatusLine).text().toStdString();
}

// The window says what the build is doing where the gauge cannot: that the
// file is being saved once the gauge is full, and that a close request the
// user let the build go on after is taken once the build is done.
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
    if (c.close) {
      user.Answer("Continue Building");
    } else {
      user.Click(kWindow, kExit);
    }
    CREATOR();
    EXPECT_EQ(atHalf, c.atHalf);
    EXPECT_EQ(whenFull, c.whenFull);
    EXPECT_EQ(afterTheBuild, c.afterTheBuild);
    ASSERT_EQ(user.Messages().size(), c.close ? 2u : 1u);
  }
}

std::string FiguresLine() {
  return testsupport::Require<QLabel>(kWindow, windows::creator_window::kFiguresLine).text().toStdString();
}

// While the build runs, the line above the gauge says how many records are
// written, how fast and how long the rest will take, by the clock (here one
// that goes a second on at every look); once all are written, how long
// they took. Every count it gives is one the gauge has shown.
TEST_F(CreatorCloseTest, TheFiguresLineSaysTheCountTheRateAndTheTimeLeft) {
  testsupport::InScratchFolder folder;
  int looks = 0;
  rt::testing::SetClock([&looks] { return rt::Clock::time_point() + std::chrono::seconds(++looks); });
  std::vector<std::string> whileBuilding;
  std::string atTheEnd = "unseen";
  ScriptedUser user;
  user.OnProperty([&](const testsupport::PropertySet& set) {
    const std::string line = FiguresLine();
    if (!line.empty() && (whileBuilding.empty() || whileBuilding.back() != line)) whileBuilding.push_back(line);
    std::smatch count;
    if (std::regex_search(line, count, std::regex("^([0-9,]+) of"))) {
      std::string digits = count[1];
      std::erase(digits, ',');
      EXPECT_LT(std::stod(digits), set.value / 100.0 * 8193 + 0.5) << line;
    }
  });
  user.OnMessage([&](const Message&) { atTheEnd = FiguresLine(); });
  BuildAndLeave(user, "8193", "TEXT");
  rt::testing::SetClock({});

  // The rate and the time left from the first record on.
  const std::regex building("[0-9,]+ of 8,193 records(\n[0-9,]+ a second, ([0-9]+ s|less than a second) left)?");
  const std::regex withRate(".*\n[0-9,]+ a second, .* left");
  for (const std::string& line : whileBuilding) EXPECT_TRUE(std::regex_match(line, building)) << line;
  EXPECT_TRUE(std::any_of(whileBuilding.begin(), whileBuilding.end(),
                          [&withRate](const std::string& line) { return std::regex_match(line, withRate); }));
  EXPECT_TRUE(std::regex_match(atTheEnd, std::regex("8,193 records in [0-9.]+ s\n[0-9,]+ a second"))) << atTheEnd;
}

}  // namespace
}  // namespace fleetscan::procedures
