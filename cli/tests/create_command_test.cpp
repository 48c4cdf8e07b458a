// Drives the built fleetscan binary's create command: the file it makes,
// its refusals and their texts, and its progress bar on a terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/datafile/datafile.h"
#include "tests/support/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/whole_files.h"

namespace fleetscan::cli {

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;  // on a terminal: everything the command wrote
};

using testsupport::ReadWholeFile;

class CreateCommandTest : public ::testing::Test {
 protected:
  // The names in the test's folder, sorted: what a build left beside the file.
  std::vector<std::string> NamesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {FLEETSCAN_BINARY, "create"});
    const testsupport::ChildOutcome child = testsupport::RunChild(args);
    EXPECT_FALSE(child.timedOut);
    return {child.exitCode, child.out, child.err};
  }

  // Runs the command with a terminal as its standard output and error.
  Outcome RunOnTerminal(std::vector<std::string> args) const {
    args.insert(args.begin(), {FLEETSCAN_BINARY, "create"});
    testsupport::ChildOptions options;
    options.terminal = true;
    const testsupport::ChildOutcome child = testsupport::RunChild(args, options);
    EXPECT_FALSE(child.timedOut);
    return {child.exitCode, "", child.terminal};
  }

  // Runs the command on a terminal and sends it `signal` once its output
  // shows `marker`; `sent` says whether it came to that.
  testsupport::ChildOutcome RunAndInterrupt(std::vector<std::string> args, std::string_view marker,
                                            int signal, bool& sent) const {
    sent = false;
    return RunAndDo(std::move(args), [&sent, marker, signal](pid_t child, std::string_view soFar) {
      if (!sent && soFar.find(marker) != std::string_view::npos) {
        kill(child, signal);
        sent = true;
      }
    });
  }

  // Runs the command on a terminal, calling `onOutput` as its output comes.
  testsupport::ChildOutcome RunAndDo(
      std::vector<std::string> args,
      std::function<void(pid_t child, std::string_view soFar)> onOutput) const {
    args.insert(args.begin(), {FLEETSCAN_BINARY, "create"});
    testsupport::ChildOptions options;
    options.terminal = true;
    options.onOutput = std::move(onOutput);
    return testsupport::RunChild(args, options);
  }

  testsupport::TemporaryFolder folder_{"fleetscan-create"};
};

TEST_F(CreateCommandTest, MakesTheFileWithTheLastTextAndTheMessage) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  const Outcome outcome = Run({file, "--records", "150", "--last", "  ZEBRA QUARTZ 42"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // The file as the user named it, the count, and the file's size (ten
  // thousand bytes and more: kB with one decimal).
  const std::string line = file + ": 150 records, ";
  ASSERT_EQ(outcome.out.rfind(line, 0), 0u) << outcome.out;
  const std::string size = outcome.out.substr(line.size());
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  ASSERT_EQ(size.size(), 8u) << size;  // "DD.D kB\n"
  EXPECT_TRUE(digit(size[0]) && digit(size[1]) && size[2] == '.' && digit(size[3]) &&
              size.substr(4) == " kB\n")
      << size;
  EXPECT_EQ(outcome.err, "");  // no progress bar when standard error is a file

  rt::DemoFile demo(file);
  rt::OpenFile(demo, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(demo), 0) << rt::LastErrorText(demo);
  ASSERT_EQ(rt::RecordCount(demo), 150u);
  rt::GetRecordByNumber(demo, 150);
  ASSERT_EQ(rt::LastError(demo), 0);
  EXPECT_EQ(std::string(demo.DEM.PURCH, 30), "  ZEBRA QUARTZ 42" + std::string(13, ' '));
}

TEST_F(CreateCommandTest, TakesEveryFormOfItsOptions) {
  const std::string file = folder_.PathOf("forms.dat");
  const std::vector<std::vector<std::string>> forms = {
      {"--records=120", "--last=END"},
      {"-n", "120", "-l", "END"},
      {"-n120", "-lEND", "-s7"},
      {"--last", "END", file, "--records", "120", "--seed", "7"},  // options before FILE
  };
  for (std::vector<std::string> args : forms) {
    if (std::find(args.begin(), args.end(), file) == args.end()) args.insert(args.begin(), file);
    SCOPED_TRACE(args[1]);
    std::filesystem::remove(file);
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    rt::DemoFile demo(file);
    rt::OpenFile(demo, rt::kReadWriteDenyWrite);
    ASSERT_EQ(rt::LastError(demo), 0) << rt::LastErrorText(demo);
    EXPECT_EQ(rt::RecordCount(demo), 120u);
  }
}

TEST_F(CreateCommandTest, QuietSaysNothingOnSuccess) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  const Outcome plain = Run({file, "--records", "100", "--last", "END", "--quiet"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "");
  const Outcome terminal = RunOnTerminal({file, "-q", "--records", "20000", "--last", "END"});
  EXPECT_EQ(terminal.exitCode, 0);
  EXPECT_EQ(terminal.err, "");  // no bar, no closing line
  // An error is still told.
  const Outcome refused = Run({file, "--records", "99", "--last", "END", "--quiet"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("Try at least 100 records!"), std::string::npos);
}

TEST_F(CreateCommandTest, TheSameSeedMakesTheSameFileByteForByte) {
  const std::string first = folder_.PathOf("first.dat"), second = folder_.PathOf("second.dat"),
                    other = folder_.PathOf("other.dat");
  ASSERT_EQ(Run({first, "--records", "1000", "--last", "END", "--seed", "42"}).exitCode, 0);
  ASSERT_EQ(Run({second, "--records", "1000", "--last", "END", "--seed", "42"}).exitCode, 0);
  ASSERT_EQ(Run({other, "--records", "1000", "--last", "END", "--seed", "43"}).exitCode, 0);
  // Compared as a whole, not printed: the files are thousands of bytes.
  EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second));
  EXPECT_FALSE(ReadWholeFile(first) == ReadWholeFile(other));
}

// The records are made on several threads, in runs: one seed still makes
// one file, byte for byte, on one thread, two, or as many as there are
// cores, and its first run is the one the program's generator gives from
// that seed (whose first record is pinned by the generator's tests).
TEST_F(CreateCommandTest, TheSameSeedMakesTheSameFileOnAnyNumberOfThreads) {
  const std::string records = std::to_string(3 * rt::kRunRecords + 17);
  std::vector<std::string> files;
  for (const std::vector<std::string>& threads :
       {std::vector<std::string>{"--threads", "1"}, {"-j", "2"}, {"-j", "0"}, {}}) {
    const std::string file = folder_.PathOf("threads" + std::to_string(files.size()) + ".dat");
    std::vector<std::string> args = {file, "--records", records, "--last", "END", "--seed", "1", "-q"};
    args.insert(args.end(), threads.begin(), threads.end());
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    files.push_back(file);
  }
  // The key beside each, by the name the data file gives it.
  const auto keyOf = [this](const std::string& file) {
    const std::string base = std::filesystem::path(file).filename().string() + ".";
    for (const std::string& name : NamesInFolder()) {
      if (name.starts_with(base) && name.ends_with(".key")) return folder_.PathOf(name);
    }
    return std::string();
  };
  for (std::size_t i = 1; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(testsupport::RunChild({"/usr/bin/cmp", files[0], files[i]}).exitCode, 0);
    ASSERT_NE(keyOf(files[i]), "");
    EXPECT_EQ(testsupport::RunChild({"/usr/bin/cmp", keyOf(files[0]), keyOf(files[i])}).exitCode, 0);
  }
  rt::DemoFile file(files[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(file), 0) << rt::LastErrorText(file);
  rt::GetRecordByNumber(file, 1);
  EXPECT_EQ(std::string(file.DEM.NAME, sizeof file.DEM.NAME), "PIDOSUCTAKOM   ");
  rt::GetRecordByNumber(file, rt::RecordCount(file));
  EXPECT_EQ(std::string(file.DEM.PURCH, sizeof file.DEM.PURCH), "END" + std::string(27, ' '));
}

// Every refusal leaves an existing file as it was.
TEST_F(CreateCommandTest, RefusalsKeepTheOldFile) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  ASSERT_EQ(Run({file, "--records", "100", "--last", "OLD", "--seed", "1"}).exitCode, 0);
  const std::string old = ReadWholeFile(file);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // what the error line holds
  };
  std::vector<Case> cases = {
      {{"--records", "99", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "0", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "99", "--last", "   "}, "Try at least 100 records!"},
      {{"--records", "100", "--last", "   "}, "Enter a string for the last record please."},
      {{"--records", "100", "--last", ""}, "Enter a string for the last record please."},
      {{"--records", "100", "--last", std::string(31, 'X')}, "more than 30 characters"},
      {{"--records", "-5", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "-5", "--last", "   "}, "Try at least 100 records!"},
      {{"--records", "1e3", "--last", "TEXT"}, "--records: \"1e3\" is not a whole number"},
      {{"--records", "2147483648", "--last", "TEXT"}, "at most 2147483647 records"},
      {{"--records", "100"}, "expects FILE, --records N and --last TEXT"},
      {{"--last", "TEXT", "--records"}, "--records needs a value"},
      // An empty value after "=" is no value: the next argument is not taken.
      {{"--records=", "100", "--last", "TEXT"}, "--records needs a value"},
      {{"--records", "100", "--last=", "TEXT"}, "--last needs a value"},
      {{"--records", "100", "--last", "TEXT", "--seed=", "7"}, "--seed needs a value"},
      {{"--records", "100", "--last", "TEXT", "--colour"}, "unknown option --colour"},
      {{"--records", "100", "--last", "TEXT", "--threads", "1025"}, "--threads: \"1025\" is not a whole number from 0 to 1024"},
      {{"--records", "100", "--last", "TEXT", "-j", "two"}, "--threads: \"two\" is not a whole number"},
      {{"--records", "100", "--last", "TEXT", "--seed", "seven"}, "--seed: \"seven\" is not a whole number from 0 to 4294967295"},
      {{"--records", "100", "--last", "TEXT", "-s", "4294967296"}, "--seed: \"4294967296\" is not a whole number"},
  };
  // A file that cannot fit the disk is refused before it starts; where the
  // largest count would fit, it would be built instead, for a long time.
  const std::uintmax_t largest = std::uintmax_t{2147483647} * sizeof(rt::DemRecord);
  if (std::filesystem::space(folder_.Path()).available < largest) {
    cases.push_back({{"--records", "2147483647", "--last", "TEXT"}, "DEMOFILE.DAT: not enough free space: "});
    cases.push_back({{"--records", "2147483647", "--last", "TEXT"}, " GB needed, "});  // readable sizes
  }
  for (const auto& c : cases) {
    std::vector<std::string> args = {file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Run(args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);  // one message only
    EXPECT_TRUE(ReadWholeFile(file) == old);
  }
}

// A file that is not a demo data file is kept, with one line naming it;
// --force replaces it.
TEST_F(CreateCommandTest, AForeignFileIsReplacedOnlyWithForce) {
  const std::string file = folder_.PathOf("notes.txt");
  testsupport::WriteWholeFile(file, "my notes\n");
  const Outcome kept = Run({file, "--records", "100", "--last", "A"});
  EXPECT_EQ(kept.exitCode, 2);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(std::count(kept.err.begin(), kept.err.end(), '\n'), 1) << kept.err;
  EXPECT_NE(kept.err.find(file), std::string::npos) << kept.err;
  EXPECT_EQ(ReadWholeFile(file), "my notes\n");

  const Outcome forced = Run({file, "--records", "100", "--last", "A", "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  rt::DemoFile demo(file);
  rt::OpenFile(demo, rt::kReadWriteDenyWrite);
  ASSERT_TRUE(rt::LastStatus(demo).ok()) << rt::LastStatus(demo).ToString();
  EXPECT_EQ(rt::RecordCount(demo), 100u);
}

TEST_F(CreateCommandTest, AFailedBuildNamesTheFileAndTheReason) {
  const std::filesystem::path folder = folder_.Path() / "DEMOFILE.DAT";
  std::filesystem::create_directory(folder);
  const Outcome outcome = Run({folder.string(), "--records", "100", "--last", "TEXT"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find(folder.string()), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// Ctrl-C, SIGTERM or SIGHUP during a build: the unfinished file is removed,
// the old one is kept, and one line says so.
TEST_F(CreateCommandTest, AnInterruptedBuildLeavesTheOldFileAndNothingElse) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  ASSERT_EQ(Run({file, "--records", "100", "--last", "OLD"}).exitCode, 0);
  const std::string old = ReadWholeFile(file);
  const std::vector<std::string> before = NamesInFolder();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    bool sent = false;
    // Sent once the bar shows that the build is under way.
    const testsupport::ChildOutcome outcome =
        RunAndInterrupt({file, "--records", "20000000", "--last", "NEW"}, "%", signal, sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(outcome.exitCode, 128 + signal) << outcome.terminal;
    EXPECT_NE(outcome.terminal.find("nothing was replaced, " + file + " is as it was"), std::string::npos)
        << outcome.terminal;
    EXPECT_TRUE(ReadWholeFile(file) == old);
    EXPECT_EQ(NamesInFolder(), before);
  }
}

// A build killed outright, at any moment, leaves files that the next build
// of the same file proves its own and takes over: whether that build is
// small (and needs none of them) or large enough to spill its key's sorted
// runs to a file, it succeeds and leaves just the data file and its key.
TEST_F(CreateCommandTest, WhatAKilledBuildLeftIsTakenOverByTheNext) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  // More records than the key keeps in memory: its runs go to a file.
  const std::string spilling = "2200000";
  std::mt19937 random(16);  // the moments: the same in every run
  // Under the sanitizers a large build takes ten times as long, and what
  // they look for shows in fewer builds.
  constexpr int kKills = testsupport::kUnderAddressSanitizer ? 4 : 20;
  for (int kill = 0; kill < kKills; ++kill) {
    const int percent = std::uniform_int_distribution<int>(1, 100)(random);
    const int lateMs = std::uniform_int_distribution<int>(0, 150)(random);
    SCOPED_TRACE("killed at " + std::to_string(percent) + "% + " + std::to_string(lateMs) + " ms");
    bool sent = false;
    const std::string marker = std::to_string(percent) + "%";
    RunAndDo({file, "--records", spilling, "--last", "KILLED"}, [&](pid_t child, std::string_view soFar) {
      if (sent || soFar.find(marker) == std::string_view::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
      ::kill(child, SIGKILL);
      sent = true;
    });
    // Small first, then large, or the other way round: each finds leftovers.
    for (const std::string& records : kill % 2 == 0 ? std::vector<std::string>{"100", spilling}
                                                    : std::vector<std::string>{spilling, "100"}) {
      SCOPED_TRACE(records + " records after");
      const Outcome outcome = Run({file, "--records", records, "--last", "AFTER", "--quiet"});
      ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
      const std::vector<std::string> names = NamesInFolder();
      ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
      EXPECT_EQ(names[0], "DEMOFILE.DAT");
      EXPECT_TRUE(names[1].starts_with("DEMOFILE.DAT.") && names[1].ends_with(".key")) << names[1];
    }
  }
}

// A signal while the file is being completed and put in place acts at once:
// the line says whether the old file is kept or the new one, complete, is
// already in place, and either way nothing else is left beside it.
TEST_F(CreateCommandTest, AnInterruptWhileFinishingSaysWhatBecameOfTheFile) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  ASSERT_EQ(Run({file, "--records", "100", "--last", "OLD"}).exitCode, 0);
  const std::string old = ReadWholeFile(file);
  const std::vector<std::string> before = NamesInFolder();
  bool sent = false;
  const testsupport::ChildOutcome outcome =
      RunAndInterrupt({file, "--records", "2000000", "--last", "NEW"}, "100%", SIGTERM, sent);
  ASSERT_TRUE(sent);
  EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << outcome.terminal;
  const bool kept = outcome.terminal.find("nothing was replaced, " + file + " is as it was") != std::string::npos;
  const bool replaced =
      outcome.terminal.find(file + " was already replaced by the new file, which is complete") != std::string::npos;
  EXPECT_NE(kept, replaced) << outcome.terminal;
  if (kept) {
    EXPECT_TRUE(ReadWholeFile(file) == old);
  }
  if (replaced) {
    rt::DemoFile demo(file);
    rt::OpenFile(demo, rt::kReadWriteDenyWrite);
    ASSERT_TRUE(rt::LastStatus(demo).ok()) << rt::LastStatus(demo).ToString();
    EXPECT_EQ(rt::RecordCount(demo), 2000000u);
  }
  // The old key may have gone with the old file; no temporary stays.
  for (const std::string& name : NamesInFolder()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  EXPECT_LE(NamesInFolder().size(), before.size() + 1);
}

// Past a file-size limit the build fails with the system's word for it,
// instead of the program dying by SIGXFSZ.
TEST_F(CreateCommandTest, AFileSizeLimitIsAnErrorThatKeepsTheOldFile) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  ASSERT_EQ(Run({file, "--records", "100", "--last", "OLD"}).exitCode, 0);
  const std::string old = ReadWholeFile(file);
  const testsupport::ChildOutcome outcome = testsupport::RunChild(
      {"/bin/sh", "-c", "ulimit -f 200 && exec \"$0\" \"$@\"", FLEETSCAN_BINARY, "create", file,
       "--records", "100000", "--last", "NEW"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find("File too large"), std::string::npos) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_TRUE(ReadWholeFile(file) == old);
}

TEST_F(CreateCommandTest, ShowsProgressOnATerminal) {
  const Outcome outcome =
      RunOnTerminal({folder_.PathOf("DEMOFILE.DAT"), "--records", "20000", "--last", "TEXT"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("\r["), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("  1%"), std::string::npos);
  EXPECT_NE(outcome.err.find("100%"), std::string::npos);
  // The bar is erased before the closing line, which then starts at the
  // left margin (a terminal turns "\n" into "\r\n").
  const std::size_t done = outcome.err.find("DEMOFILE.DAT: 20000 records, ");
  ASSERT_NE(done, std::string::npos) << outcome.err;
  const std::string erase = "\r" + std::string(47, ' ') + "\r";
  ASSERT_GE(done, erase.size() + folder_.PathOf("").size());
  EXPECT_EQ(outcome.err.substr(done - folder_.PathOf("").size() - erase.size(), erase.size()), erase);
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - 2), "\r\n");
}

}  // namespace

}  // namespace fleetscan::cli
