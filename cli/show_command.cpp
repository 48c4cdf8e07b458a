// fleetscan show: one record's four fields.
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/latin1.h"
#include "cli/output.h"
#include "cli/status.h"
#include "runtime/datafile/datafile.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "show";

constexpr const char* kHelp = R"(Usage: fleetscan show FILE N

Prints record N (1 to the record count) of the demo data file FILE, one field
a line: the field's name, a colon, one blank, then the field's text without
its trailing blanks (leading blanks are kept):

  CODE: ALPH
  NAME: ALPHA TEST
  NUMBER: 1000-2000-3000-4000
  PURCH: Widget

Exit status: 0 the record was shown, 2 an error.)";


}  // namespace

int RunShowCommand(int argc, char** argv) {
  std::string error;
  std::optional<ParsedArguments> arguments = ParseArguments(argc, argv, {}, error);
  if (!arguments) return ReportUsageError(kCommand, error);
  if (arguments->help) return PrintHelp(kCommand, kHelp);
  if (arguments->operands.size() != 2) {
    return ReportUsageError(kCommand, "expects FILE and N");
  }
  std::optional<std::uint32_t> number =
      ParseNumber(arguments->operands[1], 1, error);
  if (!number) return ReportError(kCommand, error);

  rt::DemoFile file(arguments->operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (rt::LastError(file) != 0) {
    return ReportError(kCommand, rt::LastErrorText(file));
  }
  std::uint32_t count = rt::RecordCount(file);
  if (*number > count) {
    return ReportError(kCommand, file.FileName() + " has " +
                                     std::to_string(count) +
                                     " records, no record " +
                                     std::to_string(*number));
  }
  rt::GetRecordByNumber(file, *number);
  if (rt::LastError(file) != 0) {
    return ReportError(kCommand, rt::LastErrorText(file));
  }

  const rt::DemRecord& DEM = file.DEM;
  const struct {
    const char* name;
    std::string_view text;
  } fields[] = {{"CODE", rt::TrimTrailingBlanks({DEM.CODE, sizeof DEM.CODE})},
                {"NAME", rt::TrimTrailingBlanks({DEM.NAME, sizeof DEM.NAME})},
                {"NUMBER", rt::TrimTrailingBlanks({DEM.NUMBER, sizeof DEM.NUMBER})},
                {"PURCH", rt::TrimTrailingBlanks({DEM.PURCH, sizeof DEM.PURCH})}};
  ResultOutput output(kCommand);
  for (const auto& field : fields) {
    if (!output.WriteLine(std::string(field.name) + ": " +
                          Latin1ToTerminal(field.text))) {
      break;
    }
  }
  return output.Finish(kExitFound);
}

}  // namespace fleetscan::cli
