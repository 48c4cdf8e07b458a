// fleetscan: the demo data file from the command line. Dispatches to one
// command; each command parses and checks its own arguments.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "cli/status.h"

namespace fleetscan::cli {

// Each command's entry takes its own argc/argv: argv[0] is the command's
// name, its arguments follow. It returns the exit status.
int RunScanCommand(int argc, char** argv);
int RunShowCommand(int argc, char** argv);
int RunCountCommand(int argc, char** argv);
int RunCreateCommand(int argc, char** argv);

namespace {

struct Command {
  const char* name;
  const char* summary;  // one line for "fleetscan --help"
  int (*run)(int argc, char** argv);
};

// The commands, in the order "fleetscan --help" lists them. A new command is
// its own source file cli/NAME_command.cpp defining
// `int cli::RunNameCommand(int argc, char** argv)` (which also answers
// "--help"), its declaration above, one row here, and its file in
// cli/CMakeLists.txt.
constexpr Command kCommands[] = {
    {"scan", "print the records that hold up to four strings", RunScanCommand},
    {"show", "print one record's four fields", RunShowCommand},
    {"count", "print the number of records", RunCountCommand},
    {"create", "make a demo data file of random records", RunCreateCommand},
};

int PrintOverview() {
  std::string text =
      "Usage: fleetscan COMMAND [ARGUMENTS]\n"
      "\n"
      "Works on a Fleetscan demo data file without the desktop program.\n"
      "\n"
      "Commands:\n";
  for (const Command& command : kCommands) {
    std::string name = command.name;
    name.resize(8, ' ');
    text += "  " + name + command.summary + "\n";
  }
  text +=
      "\n"
      "\"fleetscan COMMAND --help\" describes a command's arguments.\n"
      "\n"
      "Texts: the file holds one byte per character, in ISO-8859-1. In a UTF-8\n"
      "locale, an argument that is valid UTF-8 is converted to it (a character\n"
      "it cannot hold is an error) and shown texts are converted back;\n"
      "otherwise bytes are taken as they are.\n"
      "\n"
      "Exit status: 0 something was found or shown, 1 nothing matched,\n"
      "2 an error, told in one line on standard error.";
  return PrintHelp({}, text);
}

}  // namespace

}  // namespace fleetscan::cli

int main(int argc, char** argv) {
  // A reader that leaves (`| head -1`) ends the output quietly, not by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // The locale's character set decides how texts are converted.
  std::setlocale(LC_CTYPE, "");

  if (argc < 2) return fleetscan::cli::ReportUsageError({}, "no command given");
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h") return fleetscan::cli::PrintOverview();
  for (const fleetscan::cli::Command& command : fleetscan::cli::kCommands) {
    if (name == command.name) return command.run(argc - 1, argv + 1);
  }
  return fleetscan::cli::ReportUsageError({}, "unknown command \"" + std::string(name) + "\"");
}
