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
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/latin1.h"
#include "cli/output.h"
#include "cli/scan_stats.h"
#include "cli/status.h"
#include "searchkit/layout.h"
#include "searchkit/scanfile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "scan";

constexpr const char* kHelp =
    R"(Usage: fleetscan scan FILE STRING1 [STRING2 [STRING3 [STRING4]]] [options]

Prints, one a line and in file order, the number of every record of the demo
data file FILE whose record window holds all the strings. A missing or empty
STRING2, STRING3 or STRING4 is taken as STRING1. Each string is at most 30
characters.

Options:
  --mode TEXT   comparison mode: a TEXT beginning with "A" or "a" (the
                default "All") matches letters in either case (bytes that
                differ at most in bit 0x20); any other TEXT matches exactly
  --start N     begin after record N (default 0: from record 1)
  --limit K     stop after K matches
  --stats       print the elapsed time and the throughput on standard error
  --            end of options: a string may then begin with "-"

Exit status: 0 a record matched, 1 none did, 2 an error.)";

constexpr std::size_t kMaxStringLength = 30;
constexpr std::size_t kMaxModeLength = 10;

// The two header fields the scan relies on, and the file's size.
struct ScanLayout {
  std::uint32_t slotLength;
  std::uint32_t dataOffset;
  std::uint64_t fileSize;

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
  close(fd);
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
                  static_cast<std::uint64_t>(status.st_size)};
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

}  // namespace

int RunScanCommand(int argc, char** argv) {
  std::optional<std::string> modeArgument, startArgument, limitArgument;
  bool stats = false;
  const OptionSpec options[] = {{"--mode", &modeArgument},
                                {"--start", &startArgument},
                                {"--limit", &limitArgument},
                                {"--stats", nullptr, &stats}};
  std::string error;
  std::optional<ParsedArguments> arguments =
      ParseArguments(argc, argv, options, error);
  if (!arguments) return ReportUsageError(kCommand, error);
  if (arguments->help) return PrintHelp(kCommand, kHelp);
  const std::vector<std::string>& operands = arguments->operands;
  if (operands.size() < 2 || operands.size() > 5) {
    return ReportUsageError(kCommand, "expects FILE and one to four strings");
  }

  // Strings 2 to 4 default to string 1, a condition that is always met.
  std::string strings[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (i + 1 >= operands.size() || operands[i + 1].empty()) {
      if (i == 0) return ReportError(kCommand, "the first string is empty");
      strings[i] = strings[0];
      continue;
    }
    std::optional<std::string> text =
        FileText(operands[i + 1], "the string", kMaxStringLength, error);
    if (!text) return ReportError(kCommand, error);
    strings[i] = *text;
  }
  std::optional<std::string> mode =
      FileText(modeArgument.value_or("All"), "the mode", kMaxModeLength, error);
  if (!mode) return ReportError(kCommand, error);
  std::uint32_t start = 0;
  if (startArgument) {
    std::optional<std::uint32_t> number = ParseNumber(*startArgument, 0, error);
    if (!number) return ReportError(kCommand, "--start: " + error);
    start = *number;
  }
  std::optional<std::uint32_t> limit;
  if (limitArgument) {
    limit = ParseNumber(*limitArgument, 1, error);
    if (!limit) return ReportError(kCommand, "--limit: " + error);
  }
  const std::string& fileName = operands[0];
  std::optional<ScanLayout> scan = ReadLayout(fileName, error);
  if (!scan) return ReportError(kCommand, error);

  ResultOutput output(kCommand);
  auto began = std::chrono::steady_clock::now();
  std::uint32_t last = start;
  std::uint32_t matches = 0;
  bool reachedEnd = false;
  while (!limit || matches < *limit) {
    std::uint32_t found =
        searchkit::SCANFILE(fileName.c_str(), strings[0].c_str(), strings[1].c_str(),
                 strings[2].c_str(), strings[3].c_str(), mode->c_str(), last);
    if (found == 0) {
      reachedEnd = true;
      break;
    }
    last = found;
    ++matches;
    if (!output.WriteLine(std::to_string(found))) break;
  }
  auto elapsed = std::chrono::steady_clock::now() - began;
  int status = output.Finish(matches > 0 ? kExitFound : kExitNoMatch);

  if (stats) {
    std::uint64_t from = std::min(scan->WindowStart(start), scan->fileSize);
    std::uint64_t to = reachedEnd ? scan->fileSize
                                  : std::min(scan->WindowStart(last), scan->fileSize);
    ScanStats done{matches, to - from,
                   std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)};
    std::fprintf(stderr, "%s\n", FormatScanStats(done).c_str());
  }
  return status;
}

}  // namespace fleetscan::cli
