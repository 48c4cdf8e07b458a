// fleetscan create: a demo data file of random records, as the creator
// window makes it, with the same checks and texts.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/latin1.h"
#include "cli/output.h"
#include "cli/status.h"
#include "procedures/demo_build.h"
#include "runtime/datafile/datafile.h"
#include "runtime/core/random.h"
#include "runtime/core/texts.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kCommand = "create";

constexpr const char* kHelp = R"(Usage: fleetscan create FILE --records N --last TEXT [--seed S]

Makes the demo data file FILE anew with N records (at least 100) of made-up
names, codes, numbers and product names; the last record's product field
holds TEXT (at most 30 characters, leading blanks kept), a text you know for
timing a search. An existing FILE stays as it was unless the new one is
complete. Progress is shown on standard error when it is a terminal.

Options:
  --records N   the number of records, 100 to 2147483647
  --last TEXT   the text of the last record; not all blanks
  --seed S      draw the records from seed S (0 to 4294967295): the same
                seed makes the same file byte for byte

Exit status: 0 the file was made, 2 an error.)";

// A bar on standard error that is redrawn only when the whole percentage
// changes, so that it costs nothing per record.
class ProgressBar {
 public:
  explicit ProgressBar(std::int32_t total) : total_(total) {}
  ~ProgressBar() {
    if (shown_ >= 0) std::fputc('\n', stderr);
  }
  void Show(std::int32_t done) {
    const int percent = static_cast<int>(std::int64_t{done} * 100 / total_);
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), percent);
    std::fflush(stderr);
  }

 private:
  std::int32_t total_;
  int shown_ = -1;
};

// --records as a signed 32-bit count. Negative counts are taken: the check
// of the count refuses them as too few, as the window does.
std::optional<std::int32_t> ParseRecordsWanted(const std::string& text, std::string& error) {
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, number);
  if (failure != std::errc() || stop != end) {
    error = "\"" + text + "\" is not a whole number";
    return std::nullopt;
  }
  if (number > std::numeric_limits<std::int32_t>::max()) {
    error = "at most 2147483647 records";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(number, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace

int RunCreateCommand(int argc, char** argv) {
  std::optional<std::string> records, last, seed;
  const OptionSpec options[] = {{"--records", &records}, {"--last", &last}, {"--seed", &seed}};
  std::string error;
  std::optional<ParsedArguments> arguments = ParseArguments(argc, argv, options, error);
  if (!arguments) return ReportUsageError(kCommand, error);
  if (arguments->help) return PrintHelp(kCommand, kHelp);
  if (arguments->operands.size() != 1 || !records || !last) {
    return ReportUsageError(kCommand, "expects FILE, --records N and --last TEXT");
  }

  const std::optional<std::int32_t> count = ParseRecordsWanted(*records, error);
  if (!count) return ReportError(kCommand, error);
  const std::int32_t recordsWanted = *count;
  std::optional<std::string> lastText = ArgumentToLatin1(*last, error);
  if (!lastText) return ReportError(kCommand, error);
  if (lastText->size() > procedures::kLastRecordTextWidth) {
    return ReportError(kCommand, "the text of the last record has more than 30 characters");
  }
  char lastRecordText[procedures::kLastRecordTextWidth];
  rt::AssignString(lastRecordText, sizeof lastRecordText, lastText->data(), lastText->size());
  std::optional<std::uint32_t> seedValue;
  if (seed) {
    seedValue = ParseNumber(*seed, 0, error);
    if (!seedValue) return ReportError(kCommand, error);
  }

  // The same checks as the creator window, in the same order.
  if (procedures::TooFewRecords(recordsWanted)) return ReportError(kCommand, procedures::kTooFewRecordsMessage);
  if (procedures::LastRecordTextEmpty(lastRecordText)) {
    return ReportError(kCommand, procedures::kNoLastRecordTextMessage);
  }

  if (seedValue) rt::SeedRandom(*seedValue);
  rt::DemoFile file(arguments->operands[0]);
  std::string failure;
  if (isatty(STDERR_FILENO)) {
    ProgressBar bar(recordsWanted);
    failure = procedures::BuildDemoFile(file, recordsWanted, lastRecordText,
                            [&bar](std::int32_t written) { bar.Show(written); });
  } else {
    failure = procedures::BuildDemoFile(file, recordsWanted, lastRecordText, [](std::int32_t) {});
  }
  if (!failure.empty()) return ReportError(kCommand, failure);

  ResultOutput output(kCommand);
  output.WriteLine(procedures::BuiltMessage(recordsWanted));
  return output.Finish(kExitFound);
}

}  // namespace fleetscan::cli
