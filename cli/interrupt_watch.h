// What `fleetscan create` does about SIGINT, SIGTERM and SIGHUP: a build
// they stop leaves no unfinished file behind, and one line says what became
// of the file.
#ifndef FLEETSCAN_CLI_INTERRUPT_WATCH_H_
#define FLEETSCAN_CLI_INTERRUPT_WATCH_H_

#include <csignal>
#include <string>
#include <string_view>

namespace fleetscan::cli {

// While it lives, the three signals are caught. Until Finishing, one is
// only noted, and the build, asking Caught after each record, stops and so
// discards its unfinished file. From Finishing on (the file being
// completed and put in place, which takes a while for a large file), a
// signal removes the build's temporaries at once, writes its line and ends
// the program with 128 + the signal's number. The line then says whether the
// file is as it was or the new one was already in place, by the file's
// identity before the build.
class InterruptWatch {
 public:
  // `fileName` as the user gave it; `erase` is written before a line from
  // the signal handler (the progress bar's eraser, or nothing).
  InterruptWatch(const std::string& fileName, std::string_view erase);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The signal that has come, or 0.
  int Caught() const;

  // The records are all written: a signal from now on acts at once. False
  // when one came just before, which stops the build the usual way.
  bool Finishing();

  // "Interrupt: nothing was replaced, FILE is as it was", for `signal`.
  std::string KeptLine(int signal) const;
};

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_INTERRUPT_WATCH_H_
