// fleetscan scan: every record that holds all the strings, in file order.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/exit_status.h"
#include "cli/input_scan.h"
#include "cli/json_record.h"
#include "cli/latin1.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/record_fields.h"
#include "cli/scan_stats.h"
#include "cli/standard_input.h"
#include "layout/layout.h"
#include "runtime/datafile/datafile.h"
#include "searchkit/isa.h"
#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "scan";

constexpr CommandHelp kHelp = {
    "print the records that hold up to four strings",
    "fleetscan scan [OPTIONS] -e STRING [-e STRING]... FILE...\n"
    "   or: fleetscan scan FILE STRING1 [STRING2 [STRING3 [STRING4]]] [OPTIONS]",
    R"(Prints, one a line and in file order, the number of every record of the demo
data file FILE whose record window holds all the strings: one to four, each
given with -e, or given after FILE in the second form. A missing or empty
second, third or fourth string is taken as the first. Each string is at most
30 characters. Letters match in either case (bytes that differ at most in
bit 0x20) unless --exact is given.

Several files are scanned one after another, each on the threads --threads
gives it. As with grep, each line then begins with its file's name and a
colon ("FILE:7"), --count prints "FILE:N" for each file and --json names
the file in "file"; -H does so for one file too, and -h for none. A file
that cannot be scanned is told in one line, and the others are still
scanned. In the second form, a STRING1 that names an existing file is
refused, never searched for: several files, and such a string, take -e.

FILE is checked as show and count check it, unless --layout-only is given.
FILE "-", at most once, is standard input, read once and serially, with the
same checks: its header first, its size at its end (a stream cut short or
running on past its records fails then, after the matches before). With
--limit it is read only as far as the last match.)",
    R"("--" ends the options: a string, or with -e a file, may then begin with "-".

Exit status: 2 if a file failed (an error, or a scan that stopped short: a
read error, a file changed or replaced under the scan), else 0 if a record
matched, 1 if none did.)"};

// Where the matches go: one number a line, their count, each with its
// fields, or each as a line of JSON; their count as JSON.
enum class Listing { kNumbers, kCount, kRecords, kJson, kJsonCount };

bool Counts(Listing listing) { return listing == Listing::kCount || listing == Listing::kJsonCount; }

// How each line names the file it comes from: "FILE:" before it, and
// `json` (a JsonFileName) for JSON's "file"; or not at all.
struct FileLabel {
  std::string prefix;
  std::string json;
};

// grep's name for standard input where it labels lines.
constexpr const char* kStandardInputLabel = "(standard input)";

FileLabel LabelOf(const std::string& fileName, bool labelled) {
  if (!labelled) return {};
  const std::string name = IsStandardInput(fileName) ? kStandardInputLabel : fileName;
  return {EscapeMessage(name) + ":", JsonFileName(name)};
}

// Writes match `number` at `to` as `listing` (not a count) shows it, after
// the label: "7"; "7<TAB>CODE<TAB>NAME<TAB>NUMBER<TAB>PURCH", each field
// without its trailing blanks and escaped as show escapes it (for a UTF-8
// terminal when `utf8`); or JsonRecordLine's. `fields`, the record's field
// data as the scan found it, serve kRecords and kJson only. `to` has room
// for kMostRecordLineBytes and the label's two texts; returns the end of
// the line.
constexpr std::size_t kMostRecordLineBytes = std::max(kMostJsonRecordBytes, 16 + 4 * layout::kRecordLength + 8);
char* WriteMatchLine(char* to, std::uint32_t number, const char (&fields)[layout::kRecordLength], Listing listing,
                     const FileLabel& label, bool utf8) {
  if (listing == Listing::kJson) return WriteJsonRecord(to, number, fields, label.json);
  if (!label.prefix.empty()) {
    std::memcpy(to, label.prefix.data(), label.prefix.size());
    to += label.prefix.size();
  }
  to = std::to_chars(to, to + 10, number).ptr;
  if (listing == Listing::kNumbers) return to;
  // Each field's width a constant, so that its copy is a few moves.
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    ((*to++ = '\t', to = WriteShownField<kRecordFields[k].width>(to, fields + kRecordFields[k].offset, utf8)), ...);
  }(std::make_index_sequence<std::size(kRecordFields)>());
  return to;
}

// The line of a count (kCount or kJsonCount) of `matches`, after the label.
std::string CountLine(std::uint64_t matches, Listing listing, const FileLabel& label) {
  if (listing == Listing::kJsonCount) return JsonCountLine(matches, label.json);
  return label.prefix + std::to_string(matches);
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
  std::vector<std::string> strings;  // each given with -e
  std::optional<bool> withFileName;  // -H or -h, the last one given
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
  std::vector<std::string> files;    // as given, one or more
  std::vector<std::string> strings;  // as given, one to four
  searchkit::ScanMode mode = searchkit::ScanMode::kFolded;
  std::uint32_t start = 0;
  std::optional<std::uint32_t> limit;
  unsigned threads = 0;
  Listing listing = Listing::kNumbers;
  bool labelled = false;
  bool stats = false;
  bool layoutOnly = false;
};

// The files and the strings, as given.
struct Operands {
  std::vector<std::string> files;
  std::vector<std::string> strings;
};

// True when `operand` names an existing file other than a folder: "." or
// "/" are strings too often to be refused as names.
bool NamesAFile(const std::string& operand) {
  struct stat found {};
  return !operand.empty() && stat(operand.c_str(), &found) == 0 && !S_ISDIR(found.st_mode);
}

// `word` as a shell takes it back: as it is when plain, else in single
// quotes.
std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:=+,%@";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command line of the -e form for `operands` given as FILE STRING...:
// the files first among them, then the strings.
std::string FormWithStrings(const std::vector<std::string>& operands) {
  std::size_t files = 1;
  while (files < operands.size() && NamesAFile(operands[files])) ++files;
  std::string line = "fleetscan scan";
  for (std::size_t i = files; i < operands.size(); ++i) line += " -e " + ShellWord(operands[i]);
  if (files == operands.size()) line += " -e STRING";
  for (std::size_t i = 0; i < files; ++i) line += " " + ShellWord(operands[i]);
  return line;
}

// The files and the strings of `arguments`: with -e, every operand is a
// file; otherwise they are FILE STRING1 [STRING2 ...], where a STRING1 that
// names a file is most likely a second file, and is refused with the
// command line that scans them. Reports what is wrong and returns nothing
// otherwise.
std::optional<Operands> TakeOperands(const ScanArguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands;
  if (!arguments.strings.empty()) {
    if (arguments.strings.size() > searchkit::kMaxStrings) {
      ReportUsageError(kCommand, "takes one to four strings (-e)");
      return std::nullopt;
    }
    if (operands.empty()) {
      ReportUsageError(kCommand, "expects one or more files after -e STRING");
      return std::nullopt;
    }
    if (std::count_if(operands.begin(), operands.end(), IsStandardInput) > 1) {
      ReportUsageError(kCommand, std::string("\"-\" is given more than once: ") + kStandardInputName +
                                     " is read once");
      return std::nullopt;
    }
    return Operands{operands, arguments.strings};
  }
  if (operands.size() >= 2 && NamesAFile(operands[1])) {
    ReportError(kCommand, "\"" + operands[1] + "\" names a file, so it is not taken as a string; " +
                              "give the strings with -e: " + FormWithStrings(operands));
    return std::nullopt;
  }
  if (operands.size() < 2 || operands.size() > 1 + searchkit::kMaxStrings) {
    ReportUsageError(kCommand, "expects FILE and one to four strings, or -e STRING and files");
    return std::nullopt;
  }
  return Operands{{operands[0]}, {operands.begin() + 1, operands.end()}};
}

// The strings, the mode and the numbers of `arguments`, checked, for the
// files and strings of `operands`.
rt::StatusOr<ScanRequest> CheckRequest(const ScanArguments& arguments, Operands operands) {
  ScanRequest request;
  request.files = std::move(operands.files);
  if (operands.strings[0].empty()) return rt::Status::InvalidArgument("the first string is empty");
  // As given: strings 2 to 4 left out or empty are string 1 to the kit.
  for (const std::string& string : operands.strings) {
    rt::StatusOr<std::string> text = FileText(string, "the string", searchkit::kMaxStringLength);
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
  request.listing = arguments.count  ? (arguments.json ? Listing::kJsonCount : Listing::kCount)
                    : arguments.show ? Listing::kRecords
                    : arguments.json ? Listing::kJson
                                     : Listing::kNumbers;
  request.labelled = arguments.withFileName.value_or(request.files.size() > 1);
  request.stats = arguments.stats;
  request.layoutOnly = arguments.layoutOnly;
  return request;
}

// Writes the matches of `session` (a ScanSession or an InputScan) as the
// request's listing asks, up to its limit, each line labelled by `label`.
// Returns their number.
template <class Scan>
std::uint32_t ListMatches(Scan& session, const ScanRequest& request, const FileLabel& label,
                          ResultOutput& output) {
  const Listing listing = request.listing;
  std::uint32_t matches = 0;
  // A count of them all: the kit counts a slice's matches at once.
  const bool countAll = Counts(listing) && !request.limit;
  if (countAll) matches = static_cast<std::uint32_t>(session.Count());
  const bool records = listing == Listing::kRecords || listing == Listing::kJson;
  const bool utf8 = LocaleIsUtf8();
  const std::size_t most = kMostRecordLineBytes + label.prefix.size() + label.json.size();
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
    if (Counts(listing)) continue;
    for (std::size_t i = 0; i < count && writing; ++i) {
      char* const line = output.LineSpace(most);
      writing = output.EndLine(WriteMatchLine(line, numbers[i], fields[i], listing, label, utf8));
    }
  }
  // A count of a scan that stopped short would read as the whole answer.
  if (Counts(listing) && !session.status().failed()) {
    output.WriteLine(CountLine(matches, listing, label));
  }
  return matches;
}

// What the scan of one file came to.
enum class FileOutcome { kMatched, kNoMatch, kFailed };

// Tells the failure of a file's scan in one line, after the lines before it.
FileOutcome Fail(ResultOutput& output, std::string_view message) {
  output.Flush();
  ReportError(kCommand, message);
  return FileOutcome::kFailed;
}

// Lists the matches of `session`, which has opened its file or stream.
template <class Scan>
FileOutcome ListFile(Scan& session, const ScanRequest& request, const FileLabel& label, ResultOutput& output) {
  if (session.status().failed()) return Fail(output, session.status().message);
  const std::uint32_t matches = ListMatches(session, request, label, output);
  if (request.stats) {
    output.Flush();
    const ScanStats done{matches, session.bytesRead(),
                         std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::duration<double>(session.seconds())),
                         session.threads(), searchkit::ActiveInstructionSet()};
    const std::string named = label.prefix.empty() ? "" : label.prefix + " ";
    std::fprintf(stderr, "%s%s\n", named.c_str(), FormatScanStats(done).c_str());
  }
  // A scan that stopped short is no result, whatever it listed before.
  if (session.status().failed()) return Fail(output, session.status().message);
  return matches > 0 ? FileOutcome::kMatched : FileOutcome::kNoMatch;
}

// Scans the file or stream `fileName` for the request, on its threads.
FileOutcome ScanFile(const std::string& fileName, const ScanRequest& request, ResultOutput& output) {
  const FileLabel label = LabelOf(fileName, request.labelled);
  const std::vector<std::string_view> strings(request.strings.begin(), request.strings.end());
  if (IsStandardInput(fileName)) {
    InputScan input(strings, request.mode, request.start, !request.layoutOnly);
    if (!input.opened().ok()) return Fail(output, input.opened().message());
    return ListFile(input, request, label, output);
  }

  // The file is checked as show and count check it, and the scan reads the
  // very file checked; with --layout-only the kit's own checks of the
  // layout are all, for files another writer made.
  rt::DemoFile file(fileName);
  if (!request.layoutOnly) {
    rt::OpenFile(file, rt::kReadWriteDenyWrite);
    if (!rt::LastStatus(file).ok()) return Fail(output, rt::LastStatus(file).message());
  }
  // One session for the file: one open, one pass over it.
  searchkit::ScanOptions options;
  options.threads = request.threads;
  std::optional<searchkit::ScanSession> session;
  if (request.layoutOnly) {
    session.emplace(fileName, strings, request.mode, request.start, options);
  } else {
    session.emplace(rt::OpenDescriptor(file), fileName, strings, request.mode, request.start, options);
  }
  return ListFile(*session, request, label, output);
}

int RunScanCommand(const ScanArguments& arguments, const CLI::App& command) {
  // "-h" alone asks for the help, as it does of the other commands.
  if (arguments.operands.empty() && arguments.strings.empty() && arguments.withFileName == false) {
    return PrintHelp(kCommand, command.help());
  }
  std::optional<Operands> operands = TakeOperands(arguments);
  if (!operands) return kExitError;
  const rt::StatusOr<ScanRequest> checked = CheckRequest(arguments, std::move(*operands));
  if (!checked.ok()) return ReportError(kCommand, checked.status().message());
  const ScanRequest& request = *checked;

  // One after another, as grep takes them; each scan uses the threads.
  ResultOutput output(kCommand, arguments.lineBuffered);
  bool matched = false, failed = false;
  for (const std::string& fileName : request.files) {
    const FileOutcome outcome = ScanFile(fileName, request, output);
    matched = matched || outcome == FileOutcome::kMatched;
    failed = failed || outcome == FileOutcome::kFailed;
    if (!output.open()) break;  // the reader has left, or the output failed
  }
  if (output.Finish(kExitSuccess) != kExitSuccess || failed) return kExitError;
  return matched ? kExitFound : kExitNoMatch;
}

}  // namespace

CommandAction DefineScanCommand(CLI::App& program) {
  auto arguments = std::make_shared<ScanArguments>();
  // -h is grep's: no file names. The help keeps --help, and -h alone.
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands, "--help");
  // Each -e takes one value: the operands after it stay files.
  command.add_option("-e,--string", arguments->strings,
                     "a string that the record window must hold; up\n"
                     "to four of them, each with -e: the operands\n"
                     "are then all files")
      ->type_name("STRING")
      ->allow_extra_args(false);
  // The last of -H and -h given decides, as in grep.
  command.add_flag_callback("-H,--with-filename", [arguments] { arguments->withFileName = true; },
                            "begin each line with its file's name, for one\n"
                            "file too")
      ->trigger_on_parse();
  command.add_flag_callback("-h,--no-filename", [arguments] { arguments->withFileName = false; },
                            "begin no line with a file's name, for several\n"
                            "files too")
      ->trigger_on_parse();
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
                                        "print only the number of matching records,\n"
                                        "with --json as {\"count\":N}");
  CLI::Option* show = command.add_flag("--show", arguments->show,
                                       "print each matching record's number and its\n"
                                       "four fields, tab-separated, escaped as show\n"
                                       "escapes them");
  show->excludes(count);
  command.add_flag("--json", arguments->json,
                   "print each matching record as one line of JSON:\n"
                   "{\"record\":N,\"CODE\":...,\"NAME\":...,\"NUMBER\":...,\n"
                   "\"PURCH\":...}, the fields in UTF-8 whatever the\n"
                   "locale, without their trailing blanks; \"file\"\n"
                   "first where lines name their file")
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
  return [arguments, &command] { return RunScanCommand(*arguments, command); };
}

}  // namespace fleetscan::cli
