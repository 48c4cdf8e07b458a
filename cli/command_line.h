// The fleetscan command line on CLI11: each command's definition, the help
// layout they share, and how a parse error becomes one line on standard
// error.
#ifndef FLEETSCAN_CLI_COMMAND_LINE_H_
#define FLEETSCAN_CLI_COMMAND_LINE_H_

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fleetscan::cli {

// What a command does once its arguments are parsed; returns the exit status.
using CommandAction = std::function<int()>;

// The texts of a command's help: the usage line after "Usage: ", the
// paragraphs before the options, and those after them.
struct CommandHelp {
  const char* summary;      // one line for "fleetscan --help"
  const char* usage;
  const char* description;
  const char* footer;
};

// Adds the command `name` to `program`, with the help flags `helpFlag`,
// "--version", and the help layout of every command. Its operands (everything that is not
// an option, and everything after "--") go to `*operands` in order; the
// command checks their number itself.
CLI::App& AddCommand(CLI::App& program, const char* name, const CommandHelp& help,
                     std::vector<std::string>* operands, const char* helpFlag = "-h,--help");

// An option's callback that keeps its value as given, to be checked by the
// command (a number is read, and refused in the command's own words, there).
// `into` must outlive the parse: a command keeps it in the arguments its
// action holds.
std::function<void(const std::string&)> StoreText(std::optional<std::string>& into);

// Each command's file defines its options on the program and returns its
// action.
CommandAction DefineScanCommand(CLI::App& program);
CommandAction DefineShowCommand(CLI::App& program);
CommandAction DefineCountCommand(CLI::App& program);
CommandAction DefineCreateCommand(CLI::App& program);

// Parses argv and runs the command it names; returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_COMMAND_LINE_H_
