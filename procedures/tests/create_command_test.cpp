// Drives the built fleetscan binary's create command: the file it makes,
// its refusals and their texts, and its progress bar on a terminal.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/datafile/datafile.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::procedures {

namespace {

// The exit code stays -1 when no child was started. A child ended by a signal gives 128 plus the
// signal's number, so signal 9 reads as 137.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;  // on a terminal: everything the command wrote
};

// Read in binary so that comparisons see the bytes as stored; a file that cannot be opened gives
// an empty string.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the binary as a child process, with its output either in files or on a pseudo-terminal.
// Googletest makes a new fixture object for each test, so no test shares folder_ with another,
// while the runs inside one test do share it.
class CreateCommandTest : public ::testing::Test {
 protected:
  // The pointers lead into `strings`, which must stay alive and unchanged while the result is
  // used. The closing null is how posix_spawn and execv find the end of the list.
  static std::vector<char*> Argv(std::vector<std::string>& strings) {
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
  }

  // The output goes to files rather than pipes, so the child cannot block on a full pipe while
  // this process sits in waitpid.
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {FLEETSCAN_BINARY, "create"});
    std::vector<char*> argv = Argv(args);
    const std::string outPath = folder_.PathOf("stdout.txt");
    const std::string errPath = folder_.PathOf("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are standard output and error. Truncating matters because each run in a
    // test reuses these two files: a short message would otherwise keep the tail of a longer
    // earlier one.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    Outcome outcome;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // Released before the early return below, so that a failed spawn frees it too.
    posix_spawn_file_actions_destroy(&actions);
    // An ASSERT macro returns without a value and would not compile in a function that returns an
    // Outcome, hence the expectation followed by a plain return.
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return outcome;
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadWholeFile(outPath);
    outcome.err = ReadWholeFile(errPath);
    return outcome;
  }

  // Runs the command with a terminal as its standard output and error.
  Outcome RunOnTerminal(std::vector<std::string> args) const {
    args.insert(args.begin(), {FLEETSCAN_BINARY, "create"});
    std::vector<char*> argv = Argv(args);
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error, so both output
    // streams arrive mixed through this one descriptor and are gathered in `err`.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      execv(argv[0], argv.data());
      // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
      // from the test process, which would otherwise run or be written twice.
      _exit(127);
    }
    Outcome outcome;
    EXPECT_GT(child, 0);
    if (child <= 0) return outcome;
    char chunk[4096];
    // Drained before waitpid: a child that filled the terminal's buffer would wait for a reader
    // and never exit.
    for (;;) {
      const ssize_t got = read(terminal, chunk, sizeof chunk);
      if (got > 0) {
        outcome.err.append(chunk, static_cast<std::size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO once the child has gone
      }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
  }

  testsupport::TemporaryFolder folder_{"fleetscan-create"};
};

TEST_F(CreateCommandTest, MakesTheFileWithTheLastTextAndTheMessage) {
  const std::string file = folder_.PathOf("DEMOFILE.DAT");
  const Outcome outcome = Run({file, "--records", "150", "--last", "  ZEBRA QUARTZ 42"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "You now created a random DemoFile with 150 records\n");
  EXPECT_EQ(outcome.err, "");  // no progress bar when standard error is a file

  rt::DemoFile demo(file);
  rt::OpenFile(demo, rt::kReadWriteDenyWrite);
  ASSERT_EQ(rt::LastError(demo), 0) << rt::LastErrorText(demo);
  ASSERT_EQ(rt::RecordCount(demo), 150u);
  rt::GetRecordByNumber(demo, 150);
  ASSERT_EQ(rt::LastError(demo), 0);
  // The leading blanks of the given text are kept. Its 17 characters and 13 blanks make up the
  // field's 30.
  EXPECT_EQ(std::string(demo.DEM.PURCH, 30), "  ZEBRA QUARTZ 42" + std::string(13, ' '));
}

TEST_F(CreateCommandTest, TheSameSeedMakesTheSameFileByteForByte) {
  const std::string first = folder_.PathOf("first.dat"), second = folder_.PathOf("second.dat"),
                    other = folder_.PathOf("other.dat");
  ASSERT_EQ(Run({first, "--records", "1000", "--last", "END", "--seed", "42"}).exitCode, 0);
  ASSERT_EQ(Run({second, "--records", "1000", "--last", "END", "--seed", "42"}).exitCode, 0);
  ASSERT_EQ(Run({other, "--records", "1000", "--last", "END", "--seed", "43"}).exitCode, 0);
  // Compared as a whole, not printed: the files are thousands of bytes.
  EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second));
  // Guards the comparison above, which would also hold if the seed were ignored or if the files
  // read as empty.
  EXPECT_FALSE(ReadWholeFile(first) == ReadWholeFile(other));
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
  // Several cases sit right at a limit: 99 records against 100, 31 characters against 30, and
  // 2147483648 against 2147483647. Where both the count and the text are wrong, as with 99 and
  // blanks, the message about the count is expected, which fixes the order of the two checks.
  std::vector<Case> cases = {
      {{"--records", "99", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "0", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "99", "--last", "   "}, "Try at least 100 records!"},
      {{"--records", "100", "--last", "   "}, "Enter a string for the last record please."},
      {{"--records", "100", "--last", ""}, "Enter a string for the last record please."},
      {{"--records", "100", "--last", std::string(31, 'X')}, "more than 30 characters"},
      {{"--records", "-5", "--last", "TEXT"}, "Try at least 100 records!"},
      {{"--records", "-5", "--last", "   "}, "Try at least 100 records!"},
      {{"--records", "1e3", "--last", "TEXT"}, "is not a whole number"},
      {{"--records", "2147483648", "--last", "TEXT"}, "at most 2147483647 records"},
      {{"--records", "100"}, "expects FILE, --records N and --last TEXT"},
  };
  // A file that cannot fit the disk is refused before it starts; where the
  // largest count would fit, it would be built instead, for a long time.
  const std::uintmax_t largest = std::uintmax_t{2147483647} * sizeof(rt::DemRecord);
  if (std::filesystem::space(folder_.Path()).available < largest) {
    cases.push_back({{"--records", "2147483647", "--last", "TEXT"}, "DEMOFILE.DAT"});
  }
  for (const auto& c : cases) {
    std::vector<std::string> args = {file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Run(args);
    // The cases share the expectations below, so a failure names its case by the message it was
    // waiting for.
    SCOPED_TRACE(c.message);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);  // one message only
    EXPECT_TRUE(ReadWholeFile(file) == old);
  }
}

TEST_F(CreateCommandTest, AFailedBuildNamesTheFileAndTheReason) {
  // A folder under the target's name makes the build fail although the arguments are valid. It
  // must still be a folder afterwards.
  const std::filesystem::path folder = folder_.Path() / "DEMOFILE.DAT";
  std::filesystem::create_directory(folder);
  const Outcome outcome = Run({folder.string(), "--records", "100", "--last", "TEXT"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find(folder.string()), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(CreateCommandTest, ShowsProgressOnATerminal) {
  const Outcome outcome =
      RunOnTerminal({folder_.PathOf("DEMOFILE.DAT"), "--records", "20000", "--last", "TEXT"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("\r["), std::string::npos) << outcome.err;
  // The two blanks keep 11% or 21% from passing as 1%, so an early step of the bar must really
  // have been drawn.
  EXPECT_NE(outcome.err.find("  1%"), std::string::npos);
  EXPECT_NE(outcome.err.find("100%"), std::string::npos);
  // The same message is expected on standard output when that is a file; here it is found in `err`
  // because the terminal carries both streams.
  EXPECT_NE(outcome.err.find("You now created a random DemoFile with 20000 records"),
            std::string::npos);
}

}  // namespace

}  // namespace fleetscan::procedures
