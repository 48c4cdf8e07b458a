/*
 * Turns a failure into one escaped line on standard error and returns kExitError, so that a
 * command can return the call itself. Usage errors take the same path with a help hint added.
 */
#include "cli/status.h"

#include <cstdio>
#include <string>

#include "cli/escape.h"

namespace fleetscan::cli {

int ReportError(std::string_view command, std::string_view message) {
  std::string line = "fleetscan";
  if (!command.empty()) line.append(" ").append(command);
  line.append(": ").append(EscapeMessage(message)).append("\n");
  std::fputs(line.c_str(), stderr);
  return kExitError;
}

int ReportUsageError(std::string_view command, std::string_view message) {
  std::string help = "fleetscan";
  if (!command.empty()) help.append(" ").append(command);
  return ReportError(command, std::string(message) + " (see " + help + " --help)");
}

}  // namespace fleetscan::cli
