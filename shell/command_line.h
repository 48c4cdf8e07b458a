// The desktop program's command line. The program takes no arguments of
// its own; it answers --help and --version, before anything needs a
// display, and leaves Qt's standard options (-style, -platform, -display,
// ...) to Qt, as every Qt program does.
#ifndef FLEETSCAN_SHELL_COMMAND_LINE_H_
#define FLEETSCAN_SHELL_COMMAND_LINE_H_

#include <QString>
#include <QStringList>

namespace fleetscan::shell {

struct CommandLineAnswer {
  bool run;        // start the program; else print `text` and end
  int exitCode;    // when not running: 0 for --help/--version, else 2
  QString text;    // for standard output (exit code 0) or error (else)
  bool namesDisplay = false;  // a Qt option names the platform or display to show on
};

// Reads `arguments` (the program's name first) without any application
// object. Qt's standard options, single or double dash, with their values,
// are passed over here: the application object takes them from the
// command line it is given. One written "-style=", with nothing after the
// "=", is refused: "-style needs a value".
CommandLineAnswer ParseCommandLine(const QStringList& arguments);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_COMMAND_LINE_H_
