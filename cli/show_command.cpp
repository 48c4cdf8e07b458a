// fleetscan show: the four fields of one or more records.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/exit_status.h"
#include "cli/json_record.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/record_fields.h"
#include "cli/standard_input.h"
#include "layout/geometry.h"
#include "runtime/datafile/datafile.h"
#include "runtime/datafile/format.h"

namespace fleetscan::cli {

namespace {

// Passed to AddCommand, ResultOutput and the error reports alike, so help and messages use one
// name.
constexpr const char* kCommand = "show";

constexpr CommandHelp kHelp = {
    "print the four fields of records",
    "fleetscan show FILE N [N ...] [--json]",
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
backslash), so that one field is one line. With --json each record is one
line of JSON instead, as scan --json writes it.

With FILE "-", standard input is read once, to its end: the records must
then be given in ascending order.)",
    "Exit status: 0 the records were shown, 2 an error."};

// Records first to last, both included: "7" or "100-120".
struct RecordRange {
  // ParseRange never yields a pair with first above last; a single number N is held as N to N.
  std::uint32_t first;
  std::uint32_t last;
};

// Splits at the first dash: in "100-120" it is at index 3, which gives "100" and "120". For
// "1-2-3" the second part is "2-3", left to ParseNumber to judge.
rt::StatusOr<RecordRange> ParseRange(const std::string& text) {
  const std::size_t dash = text.find('-');
  // A leading dash does not separate anything: "-5" goes to ParseNumber whole, not as an empty
  // first number and a 5.
  if (dash == std::string::npos || dash == 0) {
    const rt::StatusOr<std::uint32_t> number = ParseNumber(text, 1);
    if (!number.ok()) return number.status();
    return RecordRange{*number, *number};
  }
  const rt::StatusOr<std::uint32_t> first = ParseNumber(text.substr(0, dash), 1);
  if (!first.ok()) return first.status();
  const rt::StatusOr<std::uint32_t> last = ParseNumber(text.substr(dash + 1), 1);
  if (!last.ok()) return last.status();
  // Equal ends pass, so "7-7" is one record. CheckRanges relies on this order when it tests `last`
  // alone.
  if (*last < *first) return rt::Status::InvalidArgument("the range " + text + " runs backwards");
  return RecordRange{*first, *last};
}

// Each range within a file of `count` records, or which one is not.
rt::Status CheckRanges(const std::vector<RecordRange>& ranges, std::uint32_t count, const std::string& name) {
  for (const RecordRange& range : ranges) {
    if (range.last > count) {
      // The lowest record asked for that does not exist: with 150 records, "100-200" names 151 and
      // "200-210" names 200. The sum cannot wrap, because `last`, also 32 bits wide, is above
      // `count` here.
      const std::uint32_t missing = std::max(range.first, count + 1);
      return rt::Status::InvalidArgument(name + " has " + std::to_string(count) + " records, no record " +
                                         std::to_string(missing));
    }
  }
  return rt::Status::Ok();
}

// Writes records in the help's form: one alone as its fields, several each
// after a line "RECORD: N", separated by an empty line; or, with `json`,
// each as a line of JSON.
class RecordPrinter {
 public:
  // Reads ranges[0], so `ranges` must not be empty; RunShow sees to that by requiring two
  // operands. "7" and "7-7" print without labels, "7-8" and "7 7" with them. The output is held by
  // reference and must outlive the printer.
  RecordPrinter(ResultOutput& output, const std::vector<RecordRange>& ranges, bool json)
      : output_(output), labelled_(ranges.size() > 1 || ranges[0].first != ranges[0].last), json_(json) {}

  // Writes record `number`, its 69 bytes of field data at `record`; false
  // once the output has closed or failed.
  bool Print(std::uint32_t number, std::span<const char, layout::kRecordLength> record) {
    if (json_) return output_.WriteLine(JsonRecordLine(number, record));
    if (labelled_) {
      // The empty line goes before each labelled record except the first, so none follows the last
      // one.
      if (!first_ && !output_.WriteLine("")) return false;
      if (!output_.WriteLine("RECORD: " + std::to_string(number))) return false;
    }
    first_ = false;
    for (const RecordField& field : kRecordFields) {
      if (!output_.WriteLine(std::string(field.name) + ": " + ShownField({record.data() + field.offset, field.width}))) {
        return false;
      }
    }
    return true;
  }

 private:
  ResultOutput& output_;
  const bool labelled_;
  const bool json_;
  bool first_ = true;
};

// The records of standard input, read once: in ascending order only, and
// the stream's size checked at its end as a file's is at its open.
int RunShowOfInput(const std::vector<RecordRange>& ranges, bool json) {
  // Done before anything is read. Each range already ascends, so comparing neighbours is enough:
  // "1-5 6" passes, while "1-5 5" is refused because showing record 5 again would mean going back
  // in the stream.
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[i - 1].last) {
      return ReportError(kCommand, std::string(kStandardInputName) +
                                       " is read once: give its records in ascending order");
    }
  }
  InputStream input(STDIN_FILENO);
  const rt::StatusOr<InputHeader> read = ReadInputHeader(input);
  if (!read.ok()) return ReportError(kCommand, read.status().message());
  const rt::datafile::Header& header = read->header;
  // Checked against the count in the header, before the first record is printed, so a number out
  // of range shows no records at all.
  if (const rt::Status all = CheckRanges(ranges, header.records, kStandardInputName); !all.ok()) {
    return ReportError(kCommand, all.message());
  }
  ResultOutput output(kCommand);
  RecordPrinter printer(output, ranges, json);
  constexpr layout::Geometry geometry = rt::datafile::kGeometry;
  char record[layout::kRecordLength];
  for (const RecordRange& range : ranges) {
    // Wider than the record numbers: a 32-bit counter would wrap from 4294967295 to 0 and never
    // pass a `last` of that value.
    for (std::uint64_t number = range.first; number <= range.last; ++number) {
      // SkipTo also succeeds when the stream ends early; the short Read that follows is what
      // reveals it.
      rt::Status failure = input.SkipTo(geometry.RecordOffset(static_cast<std::uint32_t>(number)));
      if (failure.ok()) {
        const rt::StatusOr<std::size_t> got = input.Read(record, sizeof record);
        // Short: the stream ends before the size its header gives.
        failure = !got.ok()               ? got.status()
                  : *got < sizeof record ? CheckInputSize(input, header)
                                         : rt::Status::Ok();
      }
      if (!failure.ok()) {
        // The output is finished before the error is reported, and its result is dropped: the
        // failed read decides the exit status.
        output.Finish(kExitSuccess);
        return ReportError(kCommand, failure.message());
      }
      // Once the output takes no more, Finish alone decides the exit status, and the rest of the
      // stream is neither read nor checked.
      if (!printer.Print(static_cast<std::uint32_t>(number), record)) return output.Finish(kExitSuccess);
    }
  }
  // What was shown came before the end: a stream too short or too long
  // beyond it fails only now.
  if (const int written = output.Finish(kExitSuccess); written != kExitSuccess) return written;
  // Reads on past the last record shown, so it can wait for more input. An output failure has
  // already returned above and takes precedence over a wrong size.
  if (const rt::Status size = CheckInputSize(input, header); !size.ok()) return ReportError(kCommand, size.message());
  return kExitSuccess;
}

// RunShow hands the printer the raw bytes of file.DEM, which are then cut up by field offset. If
// the struct's members moved away from the layout's offsets, fields would print the wrong text, so
// the build stops instead.
static_assert(offsetof(rt::DemRecord, NAME) == layout::kNameOffset &&
              offsetof(rt::DemRecord, NUMBER) == layout::kNumberOffset &&
              offsetof(rt::DemRecord, PURCH) == layout::kPurchOffset);

// Parses all the numbers before touching FILE, so a malformed one is reported even when the file
// cannot be opened, and no record is shown first.
int RunShow(const std::vector<std::string>& operands, bool json) {
  if (operands.size() < 2) return ReportUsageError(kCommand, "expects FILE and N");
  std::vector<RecordRange> ranges;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const rt::StatusOr<RecordRange> range = ParseRange(operands[i]);
    if (!range.ok()) return ReportError(kCommand, range.status().message());
    ranges.push_back(*range);
  }
  if (IsStandardInput(operands[0])) return RunShowOfInput(ranges, json);

  // One open for all the records.
  rt::DemoFile file(operands[0]);
  rt::OpenFile(file, rt::kReadWriteDenyWrite);
  if (!rt::LastStatus(file).ok()) return ReportError(kCommand, rt::LastStatus(file).message());
  // Has to follow the open, which makes the record count available, and come before the output is
  // set up.
  if (const rt::Status all = CheckRanges(ranges, rt::RecordCount(file), file.FileName()); !all.ok()) {
    return ReportError(kCommand, all.message());
  }

  ResultOutput output(kCommand);
  RecordPrinter printer(output, ranges, json);
  for (const RecordRange& range : ranges) {
    for (std::uint64_t number = range.first; number <= range.last; ++number) {
      // Each fetch replaces the record in file.DEM, so it must be printed before the next one.
      // Unlike the standard input path, this allows any order and repeats, such as "9 3 3".
      rt::GetRecordByNumber(file, static_cast<std::uint32_t>(number));
      if (const rt::Status& fetched = rt::LastStatus(file); !fetched.ok()) {
        output.Finish(kExitSuccess);
        return ReportError(kCommand, fetched.message());
      }
      // The record in the file object's buffer.
      const std::span<const char, layout::kRecordLength> record(reinterpret_cast<const char*>(&file.DEM),
                                                                layout::kRecordLength);
      if (!printer.Print(static_cast<std::uint32_t>(number), record)) return output.Finish(kExitSuccess);
    }
  }
  return output.Finish(kExitSuccess);
}

}  // namespace

CommandAction DefineShowCommand(CLI::App& program) {
  struct ShowArguments {
    std::vector<std::string> operands;
    bool json = false;
  };
  // The parser keeps pointers to these members and fills them in after this function has returned,
  // so they cannot be locals.
  auto arguments = std::make_shared<ShowArguments>();
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands);
  command.add_flag("--json", arguments->json,
                   "print each record as one line of JSON, as\n"
                   "scan --json does: {\"record\":N,\"CODE\":...}");
  // The captured shared_ptr keeps the arguments alive as long as the action; they are read only
  // when it runs, after parsing.
  return [arguments] { return RunShow(arguments->operands, arguments->json); };
}

}  // namespace fleetscan::cli
