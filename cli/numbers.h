// Whole numbers given on the command line, checked as the commands need them.
#ifndef FLEETSCAN_CLI_NUMBERS_H_
#define FLEETSCAN_CLI_NUMBERS_H_

#include <cstdint>
#include <string>

#include "runtime/core/status_or.h"

namespace fleetscan::cli {

// `text` as a whole decimal number from `min` to 2^32 - 1: digits only, no
// sign, no blanks, no exponent. Otherwise an invalid argument that says so.
rt::StatusOr<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t min);

// More threads than this serve no file and no build: each takes what it
// can use of them.
inline constexpr std::uint32_t kMaxThreads = 1024;

// The value of `--threads`: a whole number from 0 (automatic) to
// kMaxThreads, else an invalid argument that names the option.
rt::StatusOr<std::uint32_t> ParseThreads(const std::string& text);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_NUMBERS_H_
