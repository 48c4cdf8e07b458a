// fleetscan scan: every record that holds all the strings, in file order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/latin1.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/scan_stats.h"
#include "cli/status.h"
#include "runtime/core/texts.h"
#include "searchkit/layout.h"
#include "searchkit/scanfile.h"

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
0x20) unless --exact is given.)",
    R"("--" ends the options: a string may then begin with "-".

Exit status: 0 a record matched, 1 none did, 2 an error.)"};

constexpr std::size_t kMaxStringLength = 30;
constexpr std::size_t kMaxModeLength = 10;

// The two header fields the scan relies on, the file's size, and the file
// itself, kept open to read the records that match.
struct ScanLayout {
  std::uint32_t slotLength;
  std::uint32_t dataOffset;
  std::uint64_t fileSize;
  std::shared_ptr<const int> fd;  // closed when the last copy goes

  // File offset of the window of the record after `records` records.
  std::uint64_t WindowStart(std::uint32_t records) const {
    return dataOffset + layout::kDataGap + std::uint64_t{records} * slotLength;
  }
};

// Reads the header as the scan will, so that a file it cannot scan is
// reported instead of being taken for one without matches.
std::optional<ScanLayout> ReadLayout(const std::string& fileName,
                                     std::string& error) {
  error.clear();  // a failure below is told by setting it
  // Non-blocking, so that a FIFO cannot hang the open.
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + fileName + ": " + std::strerror(errno);
    return std::nullopt;
  }
  unsigned char header[layout::kHeaderSize];
  std::size_t got = 0;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = "cannot read " + fileName + ": " + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = fileName + " is not a regular file";
  } else {
    while (got < sizeof header) {
      ssize_t n = pread(fd, header + got, sizeof header - got, got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = "cannot read " + fileName + ": " + std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  auto owner = std::shared_ptr<const int>(new int(fd), [](const int* held) {
    close(*held);
    delete held;
  });
  if (!error.empty()) return std::nullopt;
  if (got < sizeof header) {
    error = fileName + " is too short for a demo data file header (" +
            std::to_string(got) + " of " + std::to_string(sizeof header) +
            " bytes)";
    return std::nullopt;
  }
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(header[at] | header[at + 1] << 8);
  };
  ScanLayout scan{word(layout::kSlotLengthOffset),
                  word(layout::kDataOffsetOffset),
                  static_cast<std::uint64_t>(status.st_size), owner};
  if (scan.slotLength < layout::kMinSlotLength ||
      scan.slotLength > layout::kMaxSlotLength) {
    error = fileName + " has a slot length of " +
            std::to_string(scan.slotLength) + ", outside " +
            std::to_string(layout::kMinSlotLength) + " to " +
            std::to_string(layout::kMaxSlotLength);
    return std::nullopt;
  }
  if (scan.dataOffset > layout::kMaxDataOffset) {
    error = fileName + " has a data offset of " +
            std::to_string(scan.dataOffset) + ", over " +
            std::to_string(layout::kMaxDataOffset);
    return std::nullopt;
  }
  return scan;
}

// "7<TAB>CODE<TAB>NAME<TAB>NUMBER<TAB>PURCH": record `number`, each field
// without its trailing blanks and escaped as show escapes it. Fields the
// file ends before are empty.
std::string RecordLine(const ScanLayout& scan, std::uint32_t number) {
  char record[layout::kRecordLength];
  std::size_t got = 0;
  const std::uint64_t at = layout::RecordOffset(scan.dataOffset, scan.slotLength, number);
  while (got < sizeof record) {
    const ssize_t n = pread(*scan.fd, record + got, sizeof record - got,
                            static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::memset(record + got, ' ', sizeof record - got);
  std::string line = std::to_string(number);
  const std::pair<std::size_t, std::size_t> fields[] = {
      {layout::kCodeOffset, layout::kCodeWidth},
      {layout::kNameOffset, layout::kNameWidth},
      {layout::kNumberOffset, layout::kNumberWidth},
      {layout::kPurchOffset, layout::kPurchWidth}};
  for (const auto& [offset, width] : fields) {
    line += '\t';
    line += Latin1ToTerminal(EscapeField(rt::TrimTrailingBlanks({record + offset, width})));
  }
  return line;
}

// An argument in the file's encoding, at most `maxLength` bytes.
std::optional<std::string> FileText(const std::string& argument,
                                    const char* what, std::size_t maxLength,
                                    std::string& error) {
  std::optional<std::string> text = ArgumentToLatin1(argument, error);
  if (text && text->size() > maxLength) {
    error = std::string(what) + " \"" + argument + "\" is longer than " +
            std::to_string(maxLength) + " characters";
    return std::nullopt;
  }
  return text;
}

// The command's options and operands as given.
struct ScanArguments {
  std::vector<std::string> operands;
  std::optional<std::string> mode, start, limit;
  bool exact = false;
  bool count = false;
  bool show = false;
  bool stats = false;
};

// A scan the arguments ask for, in the file's encoding.
struct ScanRequest {
  std::string fileName;
  std::string strings[4];
  std::string mode;
  std::uint32_t start = 0;
  std::optional<std::uint32_t> limit;
};

// The strings, the mode and the numbers of `arguments`, checked.
std::optional<ScanRequest> CheckRequest(const ScanArguments& arguments, std::string& error) {
  const std::vector<std::string>& operands = arguments.operands;
  ScanRequest request;
  request.fileName = operands[0];
  // Strings 2 to 4 default to string 1, a condition that is always met.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i + 1 >= operands.size() || operands[i + 1].empty()) {
      if (i == 0) {
        error = "the first string is empty";
        return std::nullopt;
      }
      request.strings[i] = request.strings[0];
      continue;
    }
    std::optional<std::string> text = FileText(operands[i + 1], "the string", kMaxStringLength, error);
    if (!text) return std::nullopt;
    request.strings[i] = *text;
  }
  // Any mode text not beginning with "A" or "a" compares exactly.
  std::optional<std::string> mode =
      arguments.exact ? std::string("Exact")
                      : FileText(arguments.mode.value_or("All"), "the mode", kMaxModeLength, error);
  if (!mode) return std::nullopt;
  request.mode = *mode;
  if (arguments.start) {
    std::optional<std::uint32_t> number = ParseNumber(*arguments.start, 0, error);
    if (!number) {
      error = "--start: " + error;
      return std::nullopt;
    }
    request.start = *number;
  }
  if (arguments.limit) {
    request.limit = ParseNumber(*arguments.limit, 1, error);
    if (!request.limit) {
      error = "--limit: " + error;
      return std::nullopt;
    }
  }
  return request;
}

// Where the matches went: one number a line, their count, or each with its fields.
enum class Listing { kNumbers, kCount, kRecords };

// Runs the scan, writing each match as `listing` asks, and says what it did.
ScanStats RunScan(const ScanRequest& request, const ScanLayout& scan, Listing listing,
                  ResultOutput& output) {
  const auto began = std::chrono::steady_clock::now();
  std::uint32_t last = request.start;
  std::uint32_t matches = 0;
  bool reachedEnd = false;
  while (!request.limit || matches < *request.limit) {
    const std::uint32_t found = searchkit::SCANFILE(
        request.fileName.c_str(), request.strings[0].c_str(), request.strings[1].c_str(),
        request.strings[2].c_str(), request.strings[3].c_str(), request.mode.c_str(), last);
    if (found == 0) {
      reachedEnd = true;
      break;
    }
    last = found;
    ++matches;
    if (listing == Listing::kNumbers && !output.WriteLine(std::to_string(found))) break;
    if (listing == Listing::kRecords && !output.WriteLine(RecordLine(scan, found))) break;
  }
  const auto elapsed = std::chrono::steady_clock::now() - began;
  if (listing == Listing::kCount) output.WriteLine(std::to_string(matches));

  const std::uint64_t from = std::min(scan.WindowStart(request.start), scan.fileSize);
  const std::uint64_t to =
      reachedEnd ? scan.fileSize : std::min(scan.WindowStart(last), scan.fileSize);
  return {matches, to - from, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)};
}

int RunScanCommand(const ScanArguments& arguments) {
  if (arguments.operands.size() < 2 || arguments.operands.size() > 5) {
    return ReportUsageError(kCommand, "expects FILE and one to four strings");
  }
  std::string error;
  const std::optional<ScanRequest> request = CheckRequest(arguments, error);
  if (!request) return ReportError(kCommand, error);
  const std::optional<ScanLayout> scan = ReadLayout(request->fileName, error);
  if (!scan) return ReportError(kCommand, error);

  const Listing listing = arguments.count  ? Listing::kCount
                          : arguments.show ? Listing::kRecords
                                           : Listing::kNumbers;
  ResultOutput output(kCommand);
  const ScanStats done = RunScan(*request, *scan, listing, output);
  const int status = output.Finish(done.matches > 0 ? kExitFound : kExitNoMatch);
  if (arguments.stats) std::fprintf(stderr, "%s\n", FormatScanStats(done).c_str());
  return status;
}

}  // namespace

CommandAction DefineScanCommand(CLI::App& program) {
  auto arguments = std::make_shared<ScanArguments>();
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands);
  auto text = [](std::optional<std::string>& into) {
    return [&into](const std::string& value) { into = value; };
  };
  CLI::Option* exact = command.add_flag("-s,--exact", arguments->exact,
                                        "match bytes exactly: letters only in the case given");
  command.add_option_function<std::string>("--mode", text(arguments->mode),
                                           "comparison mode: a TEXT beginning with \"A\"\n"
                                           "or \"a\" (the default \"All\") matches letters\n"
                                           "in either case; any other TEXT matches exactly")
      ->type_name("TEXT")
      ->excludes(exact);
  command.add_option_function<std::string>("--start", text(arguments->start),
                                           "begin after record N (default 0: from record 1)")
      ->type_name("N");
  command.add_option_function<std::string>("-m,--limit", text(arguments->limit),
                                           "stop after K matches")
      ->type_name("K");
  CLI::Option* count = command.add_flag("-c,--count", arguments->count,
                                        "print only the number of matching records");
  command.add_flag("--show", arguments->show,
                   "print each matching record's number and its\n"
                   "four fields, tab-separated, escaped as show\n"
                   "escapes them")
      ->excludes(count);
  command.add_flag("--stats", arguments->stats,
                   "print the elapsed time and the throughput on\n"
                   "standard error");
  return [arguments] { return RunScanCommand(*arguments); };
}

}  // namespace fleetscan::cli
