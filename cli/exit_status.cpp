/*
 * Composes the error line of a command and prints it. ReportUsageError adds the hint to --help and
 * goes through ReportError, whose fixed result lets a caller report and return in one statement.
 */
#include "cli/exit_status.h"

#include <cstdio>
#include <string>

#include "cli/escape.h"

namespace fleetscan::cli {

std::string ErrorLine(std::string_view command, std::string_view message) {
  std::string line = "fleetscan";
  if (!command.empty()) line.append(" ").append(command);
  // The newline is added after the escaping, which would otherwise turn it into \n.
  line.append(": ").append(EscapeMessage(message)).append("\n");
  return line;
}

int ReportError(std::string_view command, std::string_view message) {
  std::fputs(ErrorLine(command, message).c_str(), stderr);
  return kExitError;
}

int ReportUsageError(std::string_view command, std::string_view message) {
  std::string help = "fleetscan";
  if (!command.empty()) help.append(" ").append(command);
  return ReportError(command, std::string(message) + " (see " + help + " --help)");
}

}  // namespace fleetscan::cli
