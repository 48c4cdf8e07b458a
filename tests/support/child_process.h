// Runs a program as a child process and collects what it wrote and how it
// ended: for the tests that drive built binaries.
#ifndef FLEETSCAN_TESTS_SUPPORT_CHILD_PROCESS_H_
#define FLEETSCAN_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleetscan::testsupport {

// Where the child's standard output goes when it is not a terminal.
enum class ChildStdout {
  kCaptured,    // a pipe, read into ChildOutcome::out
  kDevFull,     // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reader is gone before the child starts
};

struct ChildOptions {
  // The child's whole environment, "NAME=value" each; nullopt: this
  // process's own.
  std::optional<std::vector<std::string>> environment;
  // Written to the child's standard input, which is then closed. Without it
  // standard input is /dev/null.
  std::optional<std::string> input;
  // Standard input, output and error are one pseudo-terminal; everything
  // written to it lands in ChildOutcome::terminal.
  bool terminal = false;
  ChildStdout out = ChildStdout::kCaptured;
  // The folder the child starts in; empty: this process's.
  std::string workingDirectory;
  // Called each time output arrives, with the child's id and all output so
  // far (standard error, or the terminal's): a test may signal the child.
  std::function<void(pid_t child, std::string_view soFar)> onOutput;
  // The child is killed (and the outcome says so) when it runs longer.
  int timeoutSeconds = 120;
  // Called in the child just before the program starts, to lower its
  // limits or its rights; async-signal-safe calls only.
  std::function<void()> inChild;
};

struct ChildOutcome {
  int exitCode = -1;  // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
  std::string terminal;
  bool timedOut = false;
};

// Runs `arguments[0]` (a path; no search of PATH) with `arguments` as its
// argv. The child starts with every signal at its default action and none
// blocked, as from a shell. A child that cannot be started exits with 127.
ChildOutcome RunChild(const std::vector<std::string>& arguments,
                      const ChildOptions& options = {});

// This process's environment without the variables for which `drop` is
// true, followed by `extra` ("NAME=value" each).
std::vector<std::string> EnvironmentWithout(
    const std::function<bool(std::string_view entry)>& drop,
    const std::vector<std::string>& extra = {});

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_CHILD_PROCESS_H_
