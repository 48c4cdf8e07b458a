// The command line's small argument parser: options, operands, numbers.
#ifndef FLEETSCAN_CLI_ARGUMENTS_H_
#define FLEETSCAN_CLI_ARGUMENTS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fleetscan::cli {

// One option of a command: "--name VALUE" when `value` is set, else the flag
// "--name" that sets `*flag`.
struct OptionSpec {
  const char* name;  // with its leading "--"
  std::optional<std::string>* value = nullptr;
  bool* flag = nullptr;
};

// A command's arguments after parsing: its operands in order, and whether
// help was asked for.
struct ParsedArguments {
  std::vector<std::string> operands;
  bool help = false;
};

// Parses argv[1] ... argv[argc - 1] (argv[0] is the command's name). Options
// may stand anywhere before "--", which ends them; every argument after it,
// and "-" alone, is an operand. "--help" and "-h" ask for help. An unknown
// option, or one whose value is missing, gives nullopt with `error` set.
std::optional<ParsedArguments> ParseArguments(int argc, char** argv,
                                              std::span<const OptionSpec> options,
                                              std::string& error);

// `text` as a whole decimal number from `min` to 2^32 - 1: digits only, no
// sign, no blanks, no exponent. Otherwise nullopt with `error` set.
std::optional<std::uint32_t> ParseNumber(const std::string& text,
                                         std::uint32_t min, std::string& error);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_ARGUMENTS_H_
