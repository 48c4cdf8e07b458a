/*
 * Starts a program with its standard streams on pipes, on a device or on one pseudo-terminal, then
 * feeds and drains them from a single poll loop until both directions are finished or the deadline
 * passes. The argument and environment arrays are built before the fork, because the child must
 * not allocate. The parent closes its copies of the child's ends right after the fork, as a copy
 * left open would keep the end of output from arriving. The child is reaped last, and its wait
 * status becomes the exit code.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace fleetscan::testsupport {

namespace {

// The result points into `strings`, which must outlive it and stay unchanged. execve finds the end
// of the array by the null pointer, so no count goes with it.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// One readable end of the child's output and the text it collects.
struct Stream {
  int fd = -1;
  std::string* text = nullptr;
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(char** argv, char** envp, int in, int out, int err,
                             const char* folder) {
  // A blocked mask and ignored signals both survive execve, so they are undone here. signal()
  // fails for SIGKILL and SIGSTOP, which does no harm.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  if (folder[0] != '\0' && chdir(folder) != 0) _exit(127);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> EnvironmentWithout(
    const std::function<bool(std::string_view entry)>& drop,
    const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!drop(*entry)) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

ChildOutcome RunChild(const std::vector<std::string>& arguments,
                      const ChildOptions& options) {
  std::vector<std::string> argvStrings = arguments;
  std::vector<std::string> envStrings =
      options.environment ? *options.environment
                          : EnvironmentWithout([](std::string_view) { return false; });
  std::vector<char*> argv = Pointers(argvStrings);
  std::vector<char*> envp = Pointers(envStrings);

  // Each early return below leaves exitCode at -1, which tells a failed setup from a child that
  // ran into 127.
  ChildOutcome outcome;
  // The child's ends (closed in the parent after the fork) and the parent's.
  int childIn = -1, childOut = -1, childErr = -1;
  int writeIn = -1;
  std::vector<Stream> streams;
  auto pipeOf = [](int ends[2]) { return pipe2(ends, O_CLOEXEC) == 0; };

  if (options.terminal) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return outcome;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    childIn = childOut = childErr = slave;
    streams.push_back({master, &outcome.terminal});
    // A second descriptor for the master lets the input be closed while output is still being
    // read.
    if (options.input) writeIn = dup(master);
  } else {
    int ends[2];
    if (options.input) {
      if (!pipeOf(ends)) return outcome;
      childIn = ends[0];
      writeIn = ends[1];
    } else {
      childIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    switch (options.out) {
      case ChildStdout::kCaptured:
        if (!pipeOf(ends)) return outcome;
        childOut = ends[1];
        streams.push_back({ends[0], &outcome.out});
        break;
      case ChildStdout::kDevFull:
        childOut = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
      case ChildStdout::kClosedPipe:
        if (!pipeOf(ends)) return outcome;
        close(ends[0]);
        childOut = ends[1];
        break;
    }
    if (!pipeOf(ends)) return outcome;
    childErr = ends[1];
    streams.push_back({ends[0], &outcome.err});
  }

  const pid_t child = fork();
  if (child == 0) {
    if (options.terminal) {
      // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY.
      setsid();
      ioctl(childOut, TIOCSCTTY, 0);
    }
    // Runs before StartChild, so signal actions, mask, folder and descriptors 0 to 2 are still the
    // ones inherited from the parent.
    if (options.inChild) options.inChild();
    StartChild(argv.data(), envp.data(), childIn, childOut, childErr,
               options.workingDirectory.c_str());
  }
  // On a terminal the three are one descriptor.
  for (int fd : {childIn, childOut, childErr}) {
    // F_GETFD fails on a descriptor that an earlier pass closed, so a shared one is closed once.
    if (fd >= 0 && fcntl(fd, F_GETFD) >= 0) close(fd);
  }
  if (child < 0) {
    for (const Stream& s : streams) close(s.fd);
    if (writeIn >= 0) close(writeIn);
    return outcome;
  }

  std::size_t inputWritten = 0;
  // A blocking write of a large input could stall here on a full pipe while the child stalls on
  // output that nobody reads.
  if (writeIn >= 0) fcntl(writeIn, F_SETFL, O_NONBLOCK);
  // A child that leaves before reading all its input must not take this
  // process with it by SIGPIPE: blocked while feeding it, then dropped.
  sigset_t pipeSignal, oldMask;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  auto openStreams = [&] {
    for (const Stream& s : streams) {
      if (s.fd >= 0) return true;
    }
    return false;
  };
  while (openStreams() || writeIn >= 0) {
    std::vector<pollfd> polls;
    for (const Stream& s : streams) polls.push_back({s.fd, POLLIN, 0});
    // Added even when it is -1, which poll ignores: polls[i] then matches streams[i], and
    // polls.back() is the input.
    polls.push_back({writeIn, POLLOUT, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so less than 1 ms counts as expired. A poll that
    // runs out returns 0 and ends up here on the next round.
    if (left.count() <= 0) {
      outcome.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    const int ready = poll(polls.data(), polls.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd < 0 || polls[i].revents == 0) continue;
      char chunk[8192];
      const ssize_t got = read(streams[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {  // the end, or EIO on a terminal whose child has gone
        close(streams[i].fd);
        streams[i].fd = -1;
        continue;
      }
      streams[i].text->append(chunk, static_cast<std::size_t>(got));
      if (options.onOutput && streams[i].text != &outcome.out) {
        options.onOutput(child, *streams[i].text);
      }
    }
    if (writeIn >= 0 && polls.back().revents != 0) {
      const std::string& input = *options.input;
      const ssize_t put = inputWritten < input.size()
                              ? write(writeIn, input.data() + inputWritten,
                                      input.size() - inputWritten)
                              : 0;
      if (put > 0) inputWritten += static_cast<std::size_t>(put);
      // An error such as EPIPE counts the rest as written, which closes the input below. EAGAIN
      // and EINTR leave the count alone, and the next round tries again.
      if (put < 0 && errno != EAGAIN && errno != EINTR) inputWritten = input.size();
      if (inputWritten >= input.size()) {
        // On a terminal the end of input is an end-of-file character.
        if (options.terminal) (void)!write(writeIn, "\x04", 1);
        close(writeIn);
        writeIn = -1;
      }
    }
  }
  for (const Stream& s : streams) {
    if (s.fd >= 0) close(s.fd);
  }
  if (writeIn >= 0) close(writeIn);

  const timespec now{0, 0};
  // A SIGPIPE from a failed write is still pending and would be delivered as soon as the old mask
  // allows it, so it is taken first. The zero timeout ends the loop once none is left.
  while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives 3; an end by SIGKILL, number 9, gives 128 + 9 = 137.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace fleetscan::testsupport
