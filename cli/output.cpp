#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/status.h"

namespace fleetscan::cli {

bool ResultOutput::Check(bool written) {
  if (!written && !closed_ && failure_ == 0) {
    if (errno == EPIPE) {
      closed_ = true;
    } else {
      failure_ = errno != 0 ? errno : EIO;
    }
  }
  return !closed_ && failure_ == 0;
}

bool ResultOutput::WriteLine(std::string_view text) {
  if (closed_ || failure_ != 0) return false;
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) ==
                     text.size() &&
                 std::fputc('\n', stdout) != EOF;
  return Check(written);
}

int ResultOutput::Finish(int status) {
  if (!closed_ && failure_ == 0) {
    errno = 0;
    Check(std::fflush(stdout) == 0 && !std::ferror(stdout));
  }
  if (failure_ != 0) {
    return ReportError(command_, std::string("cannot write to standard output: ") +
                                     std::strerror(failure_));
  }
  return status;
}

int PrintHelp(std::string_view command, std::string_view text) {
  ResultOutput output(command);
  output.WriteLine(text);
  return output.Finish(kExitSuccess);
}

}  // namespace fleetscan::cli
