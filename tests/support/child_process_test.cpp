// The child-process runner on programs every system has.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace fleetscan::testsupport {

namespace {

TEST(ChildProcessTest, CollectsOutputErrorsAndExitCode) {
  const ChildOutcome outcome = RunChild({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(outcome.out, "out\n");
  EXPECT_EQ(outcome.err, "err\n");
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "kill -TERM $$"}).exitCode, 128 + SIGTERM);
  EXPECT_EQ(RunChild({"/nonexistent/program"}).exitCode, 127);
}

TEST(ChildProcessTest, FeedsStandardInputAndSetsTheEnvironment) {
  ChildOptions options;
  options.input = std::string(1 << 20, 'x') + "\nend\n";  // more than a pipe holds
  EXPECT_EQ(RunChild({"/usr/bin/tail", "-n", "1"}, options).out, "end\n");
  // A child that reads nothing: the unread input is dropped, not fatal.
  EXPECT_EQ(RunChild({"/bin/true"}, options).exitCode, 0);
  options = {};
  options.environment = std::vector<std::string>{"ONLY=this"};
  EXPECT_EQ(RunChild({"/usr/bin/env"}, options).out, "ONLY=this\n");
}

TEST(ChildProcessTest, GivesATerminalWhenAsked) {
  ChildOptions options;
  options.terminal = true;
  const ChildOutcome outcome = RunChild({"/bin/sh", "-c", "test -t 0 && test -t 1 && test -t 2 && echo yes"}, options);
  EXPECT_EQ(outcome.terminal, "yes\r\n");
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(ChildProcessTest, StdoutCanFailOrBeClosed) {
  ChildOptions options;
  options.out = ChildStdout::kDevFull;
  EXPECT_NE(RunChild({"/bin/sh", "-c", "echo x || exit 9"}, options).exitCode, 0);
  options.out = ChildStdout::kClosedPipe;
  // The shell's echo gets EPIPE (SIGPIPE kills it) once the reader is gone.
  EXPECT_NE(RunChild({"/bin/sh", "-c", "echo x; echo y"}, options).exitCode, 0);
}

TEST(ChildProcessTest, KillsAChildThatRunsTooLong) {
  ChildOptions options;
  options.timeoutSeconds = 1;
  const ChildOutcome outcome = RunChild({"/bin/sleep", "30"}, options);
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 128 + SIGKILL);
}

}  // namespace

}  // namespace fleetscan::testsupport
