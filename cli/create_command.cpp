// fleetscan create: a demo data file of random records, as the creator
// window makes it, with the same checks and texts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/escape.h"
#include "cli/interrupt_watch.h"
#include "cli/latin1.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/exit_status.h"
#include "procedures/demo_build.h"
#include "runtime/core/sizes.h"
#include "runtime/core/texts.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "create";

constexpr CommandHelp kHelp = {
    "make a demo data file of random records",
    "fleetscan create FILE --records N --last TEXT [--seed S] [--threads N] [--quiet] [--force]",
    R"(Makes the demo data file FILE anew with N records (at least 100) of made-up
names, codes, numbers and product names; the last record's product field
holds TEXT (at most 30 characters, leading blanks kept), a text you know for
timing a search. An existing FILE stays as it was unless the new one is
complete; a FILE that is not a demo data file is kept unless --force is
given. Progress is shown on standard error when it is a terminal; then
one line tells what was made, for example "DEMOFILE.DAT: 500 records,
34.5 kB".)",
    "Exit status: 0 the file was made, 2 an error."};

// A bar on standard error that is redrawn only when the whole percentage
// changes, so that it costs nothing per record.
// The bar is erased when it goes, so that what follows starts a clean line.
class ProgressBar {
 public:
  explicit ProgressBar(std::int32_t total) : total_(total) {}
  ~ProgressBar() {
    if (shown_ < 0) return;
    std::fputs(kEraser, stderr);
    std::fflush(stderr);
  }
  void Show(std::int32_t done) {
    const int percent = static_cast<int>(std::int64_t{done} * 100 / total_);
    if (percent == shown_) return;
    shown_ = percent;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), percent);
    std::fflush(stderr);
  }

  // Back to the line's start, blanks over the bar, back again.
  static constexpr const char* kEraser = "\r                                               \r";

 private:
  static constexpr int kWidth = 40;
  static_assert(std::char_traits<char>::length(kEraser) == 2 + kWidth + 7);  // "[" bar "] 100%"

  std::int32_t total_;
  int shown_ = -1;
};

// The driver refuses a build the disk cannot hold in these same words
// ("154 MB needed, 20 MB free"), but only once it has examined the file;
// asked first here, by the driver's own measure, a build too large for the
// disk is refused before the driver's other checks of the file. The
// folder is the one the file lands in, through a link to it.
std::optional<std::string> NoRoomFor(const std::string& fileName, std::int32_t records) {
  const rt::StatusOr<rt::Room> room = rt::RoomFor(fileName, static_cast<std::uint32_t>(records));
  if (!room.ok()) return std::nullopt;  // the driver says what is wrong
  if (room->needed <= room->free) return std::nullopt;
  return fileName + ": not enough free space: " + rt::ReadableSize(room->needed) + " needed, " +
         rt::ReadableSize(room->free) + " free";
}

// --records as a signed 32-bit count. Negative counts are taken: the check
// of the count refuses them as too few, as the window does.
rt::StatusOr<std::int32_t> ParseRecordsWanted(const std::string& text) {
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, number);
  if (failure != std::errc() || stop != end) {
    return rt::Status::InvalidArgument("--records: \"" + text + "\" is not a whole number");
  }
  if (number > std::numeric_limits<std::int32_t>::max()) {
    return rt::Status::InvalidArgument("at most 2147483647 records");
  }
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(number, std::numeric_limits<std::int32_t>::min()));
}

// "DEMOFILE.DAT: 500 records, 34.5 kB": the file as the user named it and
// its size on disk.
std::string BuiltLine(const std::string& fileName, std::int32_t records) {
  std::string line = EscapeMessage(fileName) + ": " + std::to_string(records) + " records";
  struct stat made {};
  if (stat(fileName.c_str(), &made) == 0) {
    line += ", " + rt::ReadableSize(static_cast<std::uint64_t>(made.st_size));
  }
  return line;
}

// The command's options as given.
struct CreateArguments {
  std::vector<std::string> operands;
  std::optional<std::string> records, last, seed, threads;
  bool quiet = false;
  bool force = false;
};

// A build the arguments ask for, checked as the creator window checks it.
struct CreateRequest {
  std::string fileName;
  std::int32_t recordsWanted = 0;
  char lastRecordText[procedures::kLastRecordTextWidth];
  std::optional<std::uint32_t> seed;
  unsigned threads = 0;
};

// The numbers and the text of `arguments`, then the window's two checks in
// their order.
rt::StatusOr<CreateRequest> CheckRequest(const CreateArguments& arguments) {
  CreateRequest request;
  request.fileName = arguments.operands[0];
  const rt::StatusOr<std::int32_t> count = ParseRecordsWanted(*arguments.records);
  if (!count.ok()) return count.status();
  request.recordsWanted = *count;
  const rt::StatusOr<std::string> lastText = ArgumentToLatin1(*arguments.last);
  if (!lastText.ok()) return lastText.status();
  if (lastText->size() > procedures::kLastRecordTextWidth) {
    return rt::Status::InvalidArgument("the text of the last record has more than 30 characters");
  }
  rt::AssignString(request.lastRecordText, sizeof request.lastRecordText, lastText->data(),
                   lastText->size());
  if (arguments.seed) {
    const rt::StatusOr<std::uint32_t> seed = ParseNumber(*arguments.seed, 0);
    if (!seed.ok()) return rt::Status::InvalidArgument("--seed: " + seed.status().message());
    request.seed = *seed;
  }
  if (arguments.threads) {
    const rt::StatusOr<std::uint32_t> threads = ParseThreads(*arguments.threads);
    if (!threads.ok()) return threads.status();
    request.threads = *threads;
  }
  if (procedures::TooFewRecords(request.recordsWanted)) {
    return rt::Status::InvalidArgument(std::string(procedures::kTooFewRecordsMessage));
  }
  if (procedures::LastRecordTextEmpty(request.lastRecordText)) {
    return rt::Status::InvalidArgument(std::string(procedures::kNoLastRecordTextMessage));
  }
  return request;
}

// Builds the file with a bar on a terminal, stopped cleanly by an interrupt.
// The exit status, every failure told.
int Build(const CreateRequest& request, bool force, bool showBar) {
  InterruptWatch interrupt(request.fileName, showBar ? ProgressBar::kEraser : "");
  rt::Status failure;
  try {
    // The file object goes before anything is reported: with it goes the
    // unfinished file of an interrupted build.
    rt::DemoFileOptions options;
    options.replaceAnyRegularFile = force;
    rt::DemoFile file(request.fileName, options);
    std::optional<ProgressBar> bar;
    if (showBar) bar.emplace(request.recordsWanted);
    procedures::BuildSettings settings;
    if (request.seed) settings.seed = *request.seed;
    settings.threads = request.threads;
    failure = procedures::BuildDemoFile(file, request.recordsWanted, request.lastRecordText,
                                        [&](std::int32_t written) {
                                          if (interrupt.Caught() != 0) return false;
                                          if (bar) bar->Show(written);
                                          return written < request.recordsWanted ||
                                                 interrupt.Finishing();
                                        },
                                        settings);
  } catch (const std::bad_alloc&) {
    return ReportError(kCommand,
                       "out of memory: nothing was replaced, " + request.fileName + " is as it was");
  }
  // A build the user stopped ends as the signal would have ended it.
  if (failure.IsCancelled()) {
    ReportError(kCommand, interrupt.KeptLine(interrupt.Caught()));
    return 128 + interrupt.Caught();
  }
  return failure.ok() ? kExitSuccess : ReportError(kCommand, failure.message());
}

int RunCreate(const CreateArguments& arguments) {
  if (arguments.operands.size() != 1 || !arguments.records || !arguments.last) {
    return ReportUsageError(kCommand, "expects FILE, --records N and --last TEXT");
  }
  const rt::StatusOr<CreateRequest> checked = CheckRequest(arguments);
  if (!checked.ok()) return ReportError(kCommand, checked.status().message());
  const CreateRequest* request = &*checked;
  if (const std::optional<std::string> noRoom = NoRoomFor(request->fileName, request->recordsWanted)) {
    return ReportError(kCommand, *noRoom);
  }

  const int status = Build(*request, arguments.force, !arguments.quiet && isatty(STDERR_FILENO));
  if (status != kExitSuccess || arguments.quiet) return status;
  ResultOutput output(kCommand);
  output.WriteLine(BuiltLine(request->fileName, request->recordsWanted));
  return output.Finish(kExitSuccess);
}

}  // namespace

CommandAction DefineCreateCommand(CLI::App& program) {
  auto arguments = std::make_shared<CreateArguments>();
  CLI::App& command = AddCommand(program, kCommand, kHelp, &arguments->operands);
  command.add_option_function<std::string>(
             "-n,--records", StoreText(arguments->records),
             "the number of records, 100 to 2147483647")
      ->type_name("N");
  command.add_option_function<std::string>(
             "-l,--last", StoreText(arguments->last),
             "the text of the last record; not all blanks")
      ->type_name("TEXT");
  command.add_option_function<std::string>(
             "-s,--seed", StoreText(arguments->seed),
             "draw the records from seed S (0 to 4294967295):\n"
             "the same seed makes the same file byte for byte")
      ->type_name("S");
  command.add_option_function<std::string>(
             "-j,--threads", StoreText(arguments->threads),
             "make the records on N threads; 0 (the default)\n"
             "one per core, at most 24; the file is the same\n"
             "whatever N")
      ->type_name("N");
  command.add_flag("-q,--quiet", arguments->quiet, "no progress bar and no line when done");
  command.add_flag("--force", arguments->force,
                   "replace FILE even when it is a regular file that\n"
                   "is not a demo data file");
  return [arguments] { return RunCreate(*arguments); };
}

}  // namespace fleetscan::cli
