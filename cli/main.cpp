// fleetscan: the demo data file from the command line.
#include <clocale>
#include <csignal>

#include "cli/command_line.h"
#include "runtime/datafile/signals.h"

int main(int argc, char** argv) {
  // A reader that leaves (`| head -1`) ends the output quietly, not by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write fail with EFBIG ("File too large"),
  // which is reported, instead of ending the program without a word.
  fleetscan::rt::IgnoreFileSizeSignal();
  // The locale's character set decides how texts are converted.
  std::setlocale(LC_CTYPE, "");
  return fleetscan::cli::RunCommandLine(argc, argv);
}
