// The desktop program's command line. The program takes no arguments; it
// only answers --help and --version, and it does so before anything needs a
// display.
#ifndef FLEETSCAN_SHELL_COMMAND_LINE_H_
#define FLEETSCAN_SHELL_COMMAND_LINE_H_

#include <QString>
#include <QStringList>

namespace fleetscan::shell {

struct CommandLineAnswer {
  bool run;        // start the program; else print `text` and end
  int exitCode;    // when not running: 0 for --help/--version, else 2
  QString text;    // for standard output (exit code 0) or error (else)
};

// Reads `arguments` (the program's name first) without any application
// object.
CommandLineAnswer ParseCommandLine(const QStringList& arguments);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_COMMAND_LINE_H_
