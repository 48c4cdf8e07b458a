// fleetscan show: the four fields of one or more records.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/record_fields.h"
#include "cli/status.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "show";

constexpr CommandHelp kHelp = {
    "print the four fields of records",
    "fleetscan show FILE N [N ...]",
    R"(Prints record N (1 to the record count) of the demo data file FILE, one field
a line: the field's name, a colon, one blank, then the field's text without
its trailing blanks (leading blanks are kept):

  CODE: ALPH
  NAME: ALPHA TEST
  NUMBER: 1000-2000-3000-4000
  PURCH: Widget

Several numbers, or ranges such as 100-120, print several records in the
order given, each after a line "RECORD: N" and separated by an empty line.
Control characters in a field are shown escaped ("\t", "\x01", "\\" for a
backslash), so that one field is one line.)",
    "Exit status: 0 the records were shown, 2 an error."};

// Records first to last, both included: "7" or "100-120".
struct RecordRange {
  std::uint32_t first;
  std::uint32_t last;
};

rt::StatusOr<RecordRange> ParseRange(const std::string& text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos || dash == 0) {
    const rt::StatusOr<std::uint32_t> number = ParseNumber(text, 1);
    if (!number.ok()) return number.status();
    return RecordRange{*number, *number};
  }
  const rt::StatusOr<std::uint32_t> first = ParseNumber(text.substr(0, dash), 1);
  if (!first.ok()) return first.status();
  const rt::StatusOr<std::uint32_t> last = ParseNumber(text.substr(dash + 1), 1);
  if (!last.ok()) return last.status();
  if (*last < *first) return rt::Status::InvalidArgument("the range " + text + " runs backwards");
  return RecordRange{*first, *last};
}

// The record in the file object's buffer, in the help's form.
static_assert(offsetof(rt::DemRecord, NAME) == layout::kNameOffset &&
              offsetof(rt::DemRecord, NUMBER) == layout::kNumberOffset &&
              offsetof(rt::DemRecord, PURCH) == layout::kPurchOffset);
bool WriteRecord(ResultOutput& output, const rt::DemRecord& DEM) {
  const char* record = reinterpret_cast<const char*>(&DEM);
  for (const RecordField& field : kRecordFields) {
    if (!output.WriteLine(std::string(field.name) + ": " +
                          ShownField({record + field.offset, field.width}))) {
      return false;
    }
  }
  return true;
}

int RunShow(const std::vector<std::string>& operands) {
  if (operands.size() < 2) return ReportUsageError(kCommand, "expects FILE and N");
  std::vector<RecordRange> ranges;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const rt::StatusOr<RecordRange> range = ParseRange(operands[i]);
    if (!range.ok()) return ReportError(kCommand, range.status().message());
    ranges.push_back(*range);
  }

  // One open for all the records.
  rt::DemoFile file(operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (!rt::LastStatus(file).ok()) return ReportError(kCommand, rt::LastStatus(file).message());
  const std::uint32_t count = rt::RecordCount(file);
  for (const RecordRange& range : ranges) {
    if (range.last > count) {
      const std::uint32_t missing = std::max(range.first, count + 1);
      return ReportError(kCommand, file.FileName() + " has " + std::to_string(count) +
                                       " records, no record " + std::to_string(missing));
    }
  }

  const bool labelled = ranges.size() > 1 || ranges[0].first != ranges[0].last;
  ResultOutput output(kCommand);
  bool first = true;
  for (const RecordRange& range : ranges) {
    for (std::uint64_t number = range.first; number <= range.last; ++number) {
      rt::GetRecordByNumber(file, static_cast<std::uint32_t>(number));
      if (const rt::Status& fetched = rt::LastStatus(file); !fetched.ok()) {
        output.Finish(kExitSuccess);
        return ReportError(kCommand, fetched.message());
      }
      if (labelled) {
        if (!first && !output.WriteLine("")) return output.Finish(kExitSuccess);
        if (!output.WriteLine("RECORD: " + std::to_string(number))) return output.Finish(kExitSuccess);
      }
      first = false;
      if (!WriteRecord(output, file.DEM)) return output.Finish(kExitSuccess);
    }
  }
  return output.Finish(kExitSuccess);
}

}  // namespace

CommandAction DefineShowCommand(CLI::App& program) {
  auto operands = std::make_shared<std::vector<std::string>>();
  AddCommand(program, kCommand, kHelp, operands.get());
  return [operands] { return RunShow(*operands); };
}

}  // namespace fleetscan::cli
