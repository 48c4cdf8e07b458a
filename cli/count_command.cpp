// fleetscan count: the number of records in the file.
#include <string>

#include "cli/arguments.h"
#include "cli/output.h"
#include "cli/status.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "count";

constexpr const char* kHelp = R"(Usage: fleetscan count FILE

Prints the number of records in the demo data file FILE.

Exit status: 0 the number was shown, 2 an error.)";

}  // namespace

int RunCountCommand(int argc, char** argv) {
  std::string error;
  std::optional<ParsedArguments> arguments = ParseArguments(argc, argv, {}, error);
  if (!arguments) return ReportUsageError(kCommand, error);
  if (arguments->help) return PrintHelp(kCommand, kHelp);
  if (arguments->operands.size() != 1) {
    return ReportUsageError(kCommand, "expects FILE");
  }

  rt::DemoFile file(arguments->operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (rt::LastError(file) != 0) {
    return ReportError(kCommand, rt::LastErrorText(file));
  }
  ResultOutput output(kCommand);
  output.WriteLine(std::to_string(rt::RecordCount(file)));
  return output.Finish(kExitFound);
}

}  // namespace fleetscan::cli
