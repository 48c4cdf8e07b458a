// The program's life from start to end: answer the command line, decide
// whether another copy is already running, and then either hand over to
// that copy or run the application frame until the user closes it.
#ifndef FLEETSCAN_SHELL_STARTUP_H_
#define FLEETSCAN_SHELL_STARTUP_H_

#include "shell/instance_folder.h"

namespace fleetscan::shell {

// What the program learns before anything else runs, kept to its end.
struct StartupValues {
  InstancePaths paths;    // where the running copy keeps its lock and socket
  bool previousInstance;  // another copy holds the lock
};

// The program's entry: ignores SIGXFSZ and raises its soft limit of open
// files to the hard one, answers --help and --version, refuses to start
// without a display or with something else in the lock file's place (one
// line on standard error), takes the instance lock or finds it taken, and
// goes on as the first or a second copy. Returns the exit code.
int ProgramMain(int argc, char** argv);

// Calls WINMAIN with the start-up values that ProgramMain kept.
int StartWinMain();

// A second copy asks the running copy to come to the front and answers 0,
// or 1 when that copy did not answer. The first copy completes the set-up
// of the application, shows the folder it works in on the frame, registers
// ProgramHalt, runs MAIN and answers 0 once
// the user has closed the frame; one that cannot listen for second copies
// says so on standard error and runs all the same.
int WINMAIN(const StartupValues& values);

// Asks the copy that holds the lock to come to the front, handing over the
// desktop's activation token, and says so in one line on standard output,
// naming the folder that copy works in: "fleetscan-demo: a copy is already
// running in FOLDER; brought it to the front". False, with a line of the same
// kind and the reason on standard error, when it does not answer in time.
bool ActivatePreviousInstance(const InstancePaths& paths);

// The first copy's clean-up when the application ends: it stops listening
// and gives up the lock, so that the next start is a first copy again.
void ProgramHalt();

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_STARTUP_H_
