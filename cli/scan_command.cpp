// fleetscan scan: every record that holds all the strings, in file order.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/input_scan.h"
#include "cli/json_record.h"
#include "cli/latin1.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/record_fields.h"
#include "cli/scan_stats.h"
#include "cli/standard_input.h"
#include "cli/status.h"
#include "runtime/datafile/datafile.h"
#include "layout/layout.h"
#include "searchkit/isa.h"
#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "scan";

constexpr CommandHelp kHelp = {
    "print the records that hold up to four strings",
    "fleetscan scan FILE STRING1 [STRING2 [STRING3 [STRING4]]] [options]",
    R"(Prints, one a line and in file order, the number of every record of the demo
data file FILE whose record window holds all the strings. A missing or empty
STRING2, STRING3 or STRING4 is taken as STRING1. Each string is at most 30
characters. Letters match in either case (bytes that differ at most in bit
0x20) unless --exact is given. FILE is checked as show and count check it,
unless --layout-only is given. FILE "-" is standard input, read once and
serially, with the same checks: its header first, its size at its end (a
stream cut short or running on past its records fails then, after the
matches before). With --limit it is read only as far as the last match.)",
    R"("--" ends the options: a string may then begin with "-".

Exit status: 0 a record matched, 1 none did, 2 an error, a scan that stopped
short included (a read error, a file changed or replaced under the scan).)"};

// Where the matches go: one number a line, their count, each with its
// fields, or each as a line of JSON.
enum class Listing { kNumbers, kCount, kRecords, kJson };

// Writes record `number` with its field data `fields` at `to` as `listing`
// (kRecords or kJson) shows it: "7<TAB>CODE<TAB>NAME<TAB>NUMBER<TAB>PURCH",
// each field without its trailing blanks and escaped as show escapes it
// (for a UTF-8 terminal when `utf8`); or JsonRecordLine's. `to` has room
// for kMostRecordLineBytes; returns the end of the line.
constexpr std::size_t kMostRecordLineBytes = std::max(kMostJsonRecordBytes, 16 + 4 * layout::kRecordLength + 8);
char* WriteRecordLine(char* to, std::uint32_t number, const char (&fields)[layout::kRecordLength], Listing listing,
                      bool utf8) {
  if (listing == Listing::kJson) return WriteJsonRecord(to, number, fields);
  to = std::to_chars(to, to + 10, number).ptr;
  // Each field's width a constant, so that its copy is a few moves.
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ((*to++ = '\t', to = WriteShownField<kRecordFields[k].width>(to, fields + kRecordFields[k].offset, utf8)), ...);
  }(std::make_index_sequence<std::size(kRecordFields)>());
  return to;
}

// An argument in the file's encoding, at most `maxLength` bytes.
rt::StatusOr<std::string> FileText(const std::string& argument, const char* what,
                                   std::size_t maxLength) {
  rt::StatusOr<std::string> text = ArgumentToLatin1(argument);
  if (text.ok() && text->size() > maxLength) {
    return rt::Status::InvalidArgument(std::string(what) + " \"" + argument + "\" is longer than " +
                                       std::to_string(maxLength) + " characters");
  }
  return text;
}

// The command's options and operands as given.
struct ScanArguments {
  std::vector<std::string> operands;
  std::optional<std::string> mode, start, limit, threads;
  bool exact = false;
  bool count = false;
  bool show = false;
  bool json = false;
  bool stats = false;
  bool layoutOnly = false;
  bool lineBuffered = false;
};

// A scan the arguments ask for, in the file's encoding.
struct ScanRequest {
  std::string fileName;
  std::vector<std::string> strings;  // as given, one to four
  searchkit::ScanMode mode = searchkit::ScanMode::kFolded;
  std::uint32_t start = 0;
  std::optional<std::uint32_t> limit;
  unsigned threads = 0;
};

// The strings, the mode and the numbers of `arguments`, checked.
rt::StatusOr<ScanRequest> CheckRequest(const ScanArguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands;
  ScanRequest request;
  request.fileName = operands[0];
  if (operands[1].empty()) return rt::Status::InvalidArgument("the first string is empty");
  // As given: strings 2 to 4 left out or empty are string 1 to the kit.
  for (std::size_t i = 1; i < operands.size(); ++i) {
    rt::StatusOr<std::string> text = FileText(operands[i], "the string", searchkit::kMaxStringLength);
    if (!text.ok()) return text.status();
    request.strings.push_back(std::move(*text));
  }
  // Any mode text not beginning with "A" or "a" compares exactly.
  const rt::StatusOr<std::string> mode =
      arguments.exact ? std::string("Exact")
                      : FileText(arguments.mode.value_or("All"), "the mode",
                                 searchkit::kMaxModeTextLength);
  if (!mode.ok()) return mode.status();
  request.mode = searchkit::ScanModeOfText(*mode);
  if (arguments.start) {
    const rt::StatusOr<std::uint32_t> number = ParseNumber(*arguments.start, 0);
    if (!number.ok()) return rt::Status::InvalidArgument("--start: " + number.status().message());
    request.start = *number;
  }
  if (arguments.limit) {
    const rt::StatusOr<std::uint32_t> limit = ParseNumber(*arguments.limit, 1);
    if (!limit.ok()) return rt::Status::InvalidArgument("--limit: " + limit.status().message());
    request.limit = *limit;
  }
  if (arguments.threads) {
    const rt::StatusOr<std::uint32_t> threads = ParseThreads(*arguments.threads);
    if (!threads.ok()) return threads.status();
    request.threads = *threads;
  }
  return request;
}

// Writes the matches of `session` (a ScanSession or an InputScan) as
// `listing` asks, up to the request's limit. Returns their number.
template <class Scan>
std::uint32_t ListMatches(Scan& session, const ScanRequest& request, Listing listing, ResultOutput& output) {
  std::uint32_t matches = 0;
  // A count of them all: the kit counts a slice's matches at once.
  const bool countAll = listing == Listing::kCount && !request.limit;
  if (countAll) matches = static_cast<std::uint32_t>(session.Count());
  const bool records = listing == Listing::kRecords || listing == Listing::kJson;
  const bool utf8 = LocaleIsUtf8();
  // Each match with the fields it was found in, a batch at a time; a stream
  // gives those in hand without waiting for more, and no more than the
  // limit is asked for.
  constexpr std::size_t kBatch = 256;
  std::uint32_t numbers[kBatch];
  char fields[kBatch][layout::kRecordLength];
  bool writing = true;
  while (!countAll && writing && (!request.limit || matches < *request.limit)) {
    const std::size_t wanted = request.limit ? std::min<std::size_t>(kBatch, *request.limit - matches) : kBatch;
    const std::size_t count = session.NextRecords(numbers, records ? fields : nullptr, wanted);
    if (count == 0) break;
    matches += static_cast<std::uint32_t>(count);
    if (listing == Listing::kCount) continue;
    for (std::size_t i = 0; i < count && writing; ++i) {
      char* const line = output.LineSpace(kMostRecordLineBytes);
      writing = output.EndLine(records ? WriteRecordLine(line, numbers[i], fields[i], listing, utf8)
                                       : std::to_chars(line, line + 10, numbers[i]).ptr);
    }
  }
  // A count of a scan that stopped short would read as the whole answer.
  if (listing == Listing::kCount && !session.status().failed()) {
    output.WriteLine(std::to_string(matches));
  }
  return matches;
}

// Lists the matches of `session`, which has opened its file or stream, and
// ends the command: its exit status.
template <class Scan>
int ListAndEnd(Scan& session, const ScanArguments& arguments, const ScanRequest& request) {
  if (session.status().failed()) return ReportError(kCommand, session.status().message);
  const Listing listing = arguments.count  ? Listing::kCount
                          : arguments.show ? Listing::kRecords
                          : arguments.json ? Listing::kJson
                                           : Listing::kNumbers;

  ResultOutput output(kCommand, arguments.lineBuffered);
  const std::uint32_t matches = ListMatches(session, request, listing, output);
  const int status = output.Finish(matches > 0 ? kExitFound : kExitNoMatch);
  if (arguments.stats) {
    const ScanStats done{matches, session.bytesRead(),
                         std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::duration<double>(session.seconds())),
                         session.threads(), searchkit::ActiveInstructionSet()};
    std::fprintf(stderr, "%s\n", FormatScanStats(done).c_str());
  }
  // A scan that stopped short is no result, whatever it listed before.
  if (session.status().failed()) return ReportError(kCommand, session.status().message);
  return status;
}

int RunScanCommand(const ScanArguments& arguments) {
  if (arguments.operands.size() < 2 || arguments.operands.size() > 1 + searchkit::kMaxStrings) {
    return ReportUsageError(kCommand, "expects FILE and one to four strings");
  }
  const rt::StatusOr<ScanRequest> checked = CheckRequest(arguments);
  if (!checked.ok()) return ReportError(kCommand, checked.status().message());
  const ScanRequest& request = *checked;
  const std::vector<std::string_view> strings(request.strings.begin(), request.strings.end());

  if (IsStandardInput(request.fileName)) {
    InputScan input(strings, request.mode, request.start, !arguments.layoutOnly);
    if (!input.opened().ok()) return ReportError(kCommand, input.opened().message());
    return ListAndEnd(input, arguments, request);
  }

  // The file is checked as show and count check it, and the scan reads the
  // very file checked; with --layout-only the kit's own checks of the
  // layout are all, for files another writer made.
  rt::DemoFile file(request.fileName);
  if (!arguments.layoutOnly) {
    rt::OpenFile(file, rt::kReadWriteDenyWrite);
    if (!rt::LastStatus(file).ok()) return ReportError(kCommand, rt::LastStatus(file).message());
  }
  // One session for the whole command: one open, one pass over the file.
  searchkit::ScanOptions options;
  options.threads = request.threads;
  std::optional<searchkit::ScanSession> session;
  if (arguments.layoutOnly) {
    session.emplace(request.fileName, strings, request.mode, request.start, options);
  } else {
    session.emplace(rt::OpenDescriptor(file), request.fileName, strings, request.mode,
                    request.start, options);
  }
  return ListAndEnd(*session, arguments, request);
}

}  // namespace

CommandAction DefineScanCommand(CLI::App& program) {
  auto arguments = std::make_shared<ScanArguments>();
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands);
  CLI::Option* exact = command.add_flag("-s,--exact", arguments->exact,
                                        "match bytes exactly: letters only in the case given");
  command.add_option_function<std::string>("--mode", StoreText(arguments->mode),
                                           "comparison mode: a TEXT beginning with \"A\"\n"
                                           "or \"a\" (the default \"All\") matches letters\n"
                                           "in either case; any other TEXT matches exactly")
      ->type_name("TEXT")
      ->excludes(exact);
  command.add_option_function<std::string>("--start", StoreText(arguments->start),
                                           "begin after record N (default 0: from record 1)")
      ->type_name("N");
  command.add_option_function<std::string>("-m,--limit", StoreText(arguments->limit),
                                           "stop after K matches")
      ->type_name("K");
  CLI::Option* count = command.add_flag("-c,--count", arguments->count,
                                        "print only the number of matching records");
  CLI::Option* show = command.add_flag("--show", arguments->show,
                                       "print each matching record's number and its\n"
                                       "four fields, tab-separated, escaped as show\n"
                                       "escapes them");
  show->excludes(count);
  command.add_flag("--json", arguments->json,
                   "print each matching record as one line of JSON:\n"
                   "{\"record\":N,\"CODE\":...,\"NAME\":...,\"NUMBER\":...,\n"
                   "\"PURCH\":...}, the fields in UTF-8 whatever the\n"
                   "locale, without their trailing blanks")
      ->excludes(count)
      ->excludes(show);
  command.add_option_function<std::string>("-j,--threads", StoreText(arguments->threads),
                                           "scan on N threads; 0 (the default) chooses\n"
                                           "from the cores and the file's size, 1 scans\n"
                                           "serially")
      ->type_name("N");
  command.add_flag("--layout-only", arguments->layoutOnly,
                   "scan any file whose header gives a slot length\n"
                   "and a data offset in range, as another writer\n"
                   "may make it, without the checks of show and\n"
                   "count");
  command.add_flag("--line-buffered", arguments->lineBuffered,
                   "write each line as soon as it is found, for a\n"
                   "reader of a slow stream's matches");
  command.add_flag("--stats", arguments->stats,
                   "print the bytes read, the time, the throughput,\n"
                   "the threads and the instruction set on\n"
                   "standard error");
  return [arguments] { return RunScanCommand(*arguments); };
}

}  // namespace fleetscan::cli
