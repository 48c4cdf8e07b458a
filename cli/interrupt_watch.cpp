/*
 * Catches the three signals during a build and acts on them by phase. The constructor records the
 * file's identity, prepares the lines and then installs OnSignal; the handler shares its state
 * with the object through file-level variables, so only one InterruptWatch may exist at a time.
 * Before Finishing a signal is just noted for Caught; afterwards the handler cleans up, writes a
 * prepared line and exits.
 */
#include "cli/interrupt_watch.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "cli/exit_status.h"
#include "runtime/datafile/signals.h"

namespace fleetscan::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: made before the handlers are installed, never
// changed while they are.
struct Watch {
  std::string fileName;     // for stat
  bool existed = false;     // the file before the build, by its identity
  dev_t device = 0;
  ino_t inode = 0;
  std::string kept[std::size(kSignals)];      // whole lines, erase included
  std::string replaced[std::size(kSignals)];
  struct sigaction old[std::size(kSignals)] {};
};

Watch* watch = nullptr;
volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t finishing = 0;

std::string Line(const std::string& text) { return ErrorLine("create", text); }

void WriteAll(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    // An error ends the writing silently, since the handler has nowhere to report it; a partial
    // write goes on from `done`.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls once finishing: unlink (inside the driver),
// stat, write, _exit.
void OnSignal(int signal) {
  if (!finishing) {
    caught = signal;
    return;
  }
  rt::RemoveBuildTemporaries();
  struct stat now {};
  const bool exists = stat(watch->fileName.c_str(), &now) == 0;
  // A file that was missing and still is counts as unchanged; one that exists must have the same
  // device and inode as before.
  const bool same = exists == watch->existed &&
                    (!exists || (now.st_dev == watch->device && now.st_ino == watch->inode));
  // The search stops at the last index at the latest, so `i` stays in range; SIGTERM gives 1.
  std::size_t i = 0;
  while (i + 1 < std::size(kSignals) && kSignals[i] != signal) ++i;
  WriteAll(same ? watch->kept[i] : watch->replaced[i]);
  _exit(128 + signal);
}

}  // namespace

InterruptWatch::InterruptWatch(const std::string& fileName, std::string_view erase) {
  watch = new Watch;
  watch->fileName = fileName;
  struct stat before {};
  if (stat(fileName.c_str(), &before) == 0) {
    watch->existed = true;
    watch->device = before.st_dev;
    watch->inode = before.st_ino;
  }
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    // The lines are built here because allocating strings and calling strsignal are not
    // async-signal-safe. KeptLine reads watch->fileName, which must be set by now.
    watch->kept[i] = std::string(erase) + Line(KeptLine(kSignals[i]));
    watch->replaced[i] = std::string(erase) +
                         Line(std::string(strsignal(kSignals[i])) + ": " + fileName +
                              " was already replaced by the new file, which is complete");
  }
  caught = 0;
  finishing = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With all three blocked while the handler runs, a second signal cannot interrupt its cleanup or
  // mix in another line.
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &watch->old[i]);
}

InterruptWatch::~InterruptWatch() {
  // The old handlers come back before `watch` is deleted, as OnSignal reads through it.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &watch->old[i], nullptr);
  delete watch;
  watch = nullptr;
}

int InterruptWatch::Caught() const { return caught; }

bool InterruptWatch::Finishing() {
  // The flag is set before `caught` is read: a signal just before it is seen here and gives false,
  // one just after it acts in the handler. In the other order, one between the two steps would be
  // noted but missed.
  finishing = 1;
  return caught == 0;
}

std::string InterruptWatch::KeptLine(int signal) const {
  return std::string(strsignal(signal)) + ": nothing was replaced, " + watch->fileName + " is as it was";
}

}  // namespace fleetscan::cli
