// Standard output for a command's results, with every write checked.
#ifndef FLEETSCAN_CLI_OUTPUT_H_
#define FLEETSCAN_CLI_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace fleetscan::cli {

// A failed write (a full disk, /dev/full) is an error; a closed pipe (the
// reader has left, as with `| head -1`) ends the output quietly. Needs
// SIGPIPE ignored, which main does. Lines are gathered and written in
// blocks, so that millions of short lines cost little more than their bytes.
class ResultOutput {
 public:
  // `lineBuffered`: each line is written and flushed as it comes, as
  // grep's --line-buffered does, for a reader of a slow stream's matches.
  explicit ResultOutput(std::string_view command, bool lineBuffered = false)
      : command_(command), lineBuffered_(lineBuffered) {}

  // Writes `text` and a line break. False once the output has closed or
  // failed (noticed when a block is written): the command should stop
  // producing.
  bool WriteLine(std::string_view text);

  // For a line built in place, without a copy: room for at most `most`
  // bytes of it at the pointer returned; EndLine(end), `end` where its text
  // stops, ends it as WriteLine does.
  char* LineSpace(std::size_t most);
  bool EndLine(char* end);

  // Flushes and returns the command's exit status: `status` when everything
  // was written or the reader left, else kExitError with the reason on
  // standard error.
  int Finish(int status);

 private:
  bool Check(bool written);
  // Writes the gathered lines to standard output.
  bool WriteBlock();

  std::string command_;
  bool lineBuffered_;
  std::vector<char> block_;  // lines gathered, from block_[0] to used_
  std::size_t used_ = 0;
  bool closed_ = false;
  int failure_ = 0;  // errno of the failed write
};

// Prints a command's help on standard output; returns the exit status.
int PrintHelp(std::string_view command, std::string_view text);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_OUTPUT_H_
