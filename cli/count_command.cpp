// fleetscan count: the number of records in the file.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/json_record.h"
#include "cli/output.h"
#include "cli/standard_input.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "count";

constexpr CommandHelp kHelp = {
    "print the number of records",
    "fleetscan count FILE [--json]",
    "Prints the number of records in the demo data file FILE; with --json as\n"
    "{\"count\":N}, the line scan --count --json writes. With FILE \"-\",\n"
    "standard input is read to its end, to check its size against its header.",
    "Exit status: 0 the number was shown, 2 an error."};

// The number's line, as the help says.
std::string CountLine(std::uint32_t records, bool json) {
  // For 500 records this gives 500, or {"count":500} when `json` is set.
  return json ? JsonCountLine(records) : std::to_string(records);
}

// The header's count, once the stream has been read to the size it gives.
int RunCountOfInput(bool json) {
  InputStream input(STDIN_FILENO);
  const rt::StatusOr<InputHeader> read = ReadInputHeader(input);
  if (!read.ok()) return ReportError(kCommand, read.status().message());
  // The count comes from the header alone, so the stream's real size is checked before anything is
  // printed: a stream cut short or with extra bytes ends in an error and no number.
  if (const rt::Status size = CheckInputSize(input, read->header); !size.ok()) {
    return ReportError(kCommand, size.message());
  }
  ResultOutput output(kCommand);
  output.WriteLine(CountLine(read->header.records, json));
  return output.Finish(kExitSuccess);
}

int RunCount(const std::vector<std::string>& operands, bool json) {
  // The operands arrive here uncounted, so this check is what makes operands[0] valid below; none
  // or two of them end in a usage error before a file is opened.
  if (operands.size() != 1) return ReportUsageError(kCommand, "expects FILE");
  if (IsStandardInput(operands[0])) return RunCountOfInput(json);

  rt::DemoFile file(operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  // The outcome of OpenFile is asked of the file object, and must be ok before the record count is
  // read.
  if (!rt::LastStatus(file).ok()) return ReportError(kCommand, rt::LastStatus(file).message());
  ResultOutput output(kCommand);
  output.WriteLine(CountLine(rt::RecordCount(file), json));
  return output.Finish(kExitSuccess);
}

}  // namespace

CommandAction DefineCountCommand(CLI::App& program) {
  struct CountArguments {
    std::vector<std::string> operands;
    bool json = false;
  };
  // The parse happens after this function has returned and writes through the addresses given
  // here. The returned action shares ownership, so the operands and the flag stay alive until it
  // runs.
  auto arguments = std::make_shared<CountArguments>();
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands);
  command.add_flag("--json", arguments->json, "print the number as one line of JSON");
  return [arguments] { return RunCount(arguments->operands, arguments->json); };
}

}  // namespace fleetscan::cli
