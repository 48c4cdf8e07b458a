/*
 * Turns arguments into unsigned 32-bit numbers, refusing whatever is not wholly digits or is out
 * of range. ParseThreads narrows ParseNumber's range to kMaxThreads.
 */
#include "cli/numbers.h"

#include <charconv>
#include <limits>
#include <string>

namespace fleetscan::cli {

rt::StatusOr<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t min) {
  std::uint32_t number = 0;
  const char* end = text.data() + text.size();
  // "12a" stops at the "a", short of end; 4294967296 and an empty text set failure.
  auto [stop, failure] = std::from_chars(text.data(), end, number);
  // For an unsigned type from_chars takes digits only: no sign, no blank.
  if (failure != std::errc() || stop != end || number < min) {
    return rt::Status::InvalidArgument("\"" + text + "\" is not a whole number from " +
                                       std::to_string(min) + " to " +
                                       std::to_string(std::numeric_limits<std::uint32_t>::max()));
  }
  return number;
}

rt::StatusOr<std::uint32_t> ParseThreads(const std::string& text) {
  const rt::StatusOr<std::uint32_t> threads = ParseNumber(text, 0);
  // ParseNumber's own message is dropped, since it would name 4294967295 as the upper limit.
  if (!threads.ok() || *threads > kMaxThreads) {
    return rt::Status::InvalidArgument("--threads: \"" + text + "\" is not a whole number from 0 to " +
                                       std::to_string(kMaxThreads));
  }
  return *threads;
}

}  // namespace fleetscan::cli
