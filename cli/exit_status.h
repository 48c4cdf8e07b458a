// How every fleetscan command ends: its exit status and its error line.
#ifndef FLEETSCAN_CLI_EXIT_STATUS_H_
#define FLEETSCAN_CLI_EXIT_STATUS_H_

#include <string>
#include <string_view>

namespace fleetscan::cli {

// kExitSuccess: a command other than scan did its work (help included);
// kExitFound: a scan found something; kExitNoMatch: it found nothing;
// kExitError: an error, told on standard error.
enum ExitStatus : int { kExitSuccess = 0, kExitFound = 0, kExitNoMatch = 1, kExitError = 2 };

// "fleetscan COMMAND: MESSAGE\n" (or "fleetscan: MESSAGE\n" for an empty
// command), its control characters escaped: the line ReportError prints.
std::string ErrorLine(std::string_view command, std::string_view message);

// Prints "fleetscan COMMAND: MESSAGE" (or "fleetscan: MESSAGE" for an empty
// command) as one line on standard error, its control characters escaped.
// Returns kExitError.
int ReportError(std::string_view command, std::string_view message);

// ReportError for arguments the command cannot take, pointing to its help.
int ReportUsageError(std::string_view command, std::string_view message);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_EXIT_STATUS_H_
