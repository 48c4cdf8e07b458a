// fleetscan count: the number of records in the file.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/standard_input.h"
#include "cli/exit_status.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "count";

constexpr CommandHelp kHelp = {
    "print the number of records",
    "fleetscan count FILE",
    "Prints the number of records in the demo data file FILE. With FILE \"-\",\n"
    "standard input is read to its end, to check its size against its header.",
    "Exit status: 0 the number was shown, 2 an error."};

// The header's count, once the stream has been read to the size it gives.
int RunCountOfInput() {
  InputStream input(STDIN_FILENO);
  const rt::StatusOr<InputHeader> read = ReadInputHeader(input);
  if (!read.ok()) return ReportError(kCommand, read.status().message());
  if (const rt::Status size = CheckInputSize(input, read->header); !size.ok()) {
    return ReportError(kCommand, size.message());
  }
  ResultOutput output(kCommand);
  output.WriteLine(std::to_string(read->header.records));
  return output.Finish(kExitSuccess);
}

int RunCount(const std::vector<std::string>& operands) {
  if (operands.size() != 1) return ReportUsageError(kCommand, "expects FILE");
  if (IsStandardInput(operands[0])) return RunCountOfInput();

  rt::DemoFile file(operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (!rt::LastStatus(file).ok()) return ReportError(kCommand, rt::LastStatus(file).message());
  ResultOutput output(kCommand);
  output.WriteLine(std::to_string(rt::RecordCount(file)));
  return output.Finish(kExitSuccess);
}

}  // namespace

CommandAction DefineCountCommand(CLI::App& program) {
  auto operands = std::make_shared<std::vector<std::string>>();
  AddCommand(program, kCommand, kHelp, operands.get());
  return [operands] { return RunCount(*operands); };
}

}  // namespace fleetscan::cli
