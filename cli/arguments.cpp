/*
 * Sorts a command's arguments in one left-to-right pass into operands and options, writing option
 * results straight through the caller's pointers, so some may already be set when a later argument
 * fails. ParseNumber separately turns a text into a bounded number.
 */
#include "cli/arguments.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace fleetscan::cli {

std::optional<ParsedArguments> ParseArguments(int argc, char** argv,
                                              std::span<const OptionSpec> options,
                                              std::string& error) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The size test comes first, so "" and "-" are operands and arg[0] exists when read; "-5"
    // before "--" is looked up as an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    const OptionSpec* known = nullptr;
    for (const OptionSpec& option : options) {
      if (arg == option.name) known = &option;
    }
    if (known == nullptr) {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
    // A value is the next argument whatever it holds, even "--" or "--help"; ++i keeps the loop
    // from reading it again.
    if (known->flag != nullptr) {
      *known->flag = true;
    } else if (i + 1 < argc) {
      *known->value = argv[++i];
    } else {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
  }
  return parsed;
}

std::optional<std::uint32_t> ParseNumber(const std::string& text,
                                         std::uint32_t min, std::string& error) {
  std::uint32_t number = 0;
  const char* end = text.data() + text.size();
  // "12x" stops at the x, short of `end`; "" and "4294967296" set `failure`.
  auto [stop, failure] = std::from_chars(text.data(), end, number);
  // For an unsigned type from_chars takes digits only: no sign, no blank.
  if (failure != std::errc() || stop != end || number < min) {
    error = "\"" + text + "\" is not a whole number from " +
            std::to_string(min) + " to " +
            std::to_string(std::numeric_limits<std::uint32_t>::max());
    return std::nullopt;
  }
  return number;
}

}  // namespace fleetscan::cli
