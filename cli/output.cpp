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
  return open();
}

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

bool ResultOutput::WriteBlock() {
  errno = 0;
  const bool written = std::fwrite(block_.data(), 1, block_.size(), stdout) == block_.size();
  block_.clear();
  return Check(written);
}

bool ResultOutput::WriteLine(std::string_view text) {
  if (!open()) return false;
  block_.append(text);
  return EndLine();
}

bool ResultOutput::EndLine() {
  if (!open()) return false;
  block_.push_back('\n');
  if (lineBuffered_) return Flush();
  return block_.size() < kBlockBytes || WriteBlock();
}

bool ResultOutput::Flush() {
  if (!open() || (!block_.empty() && !WriteBlock())) return false;
  errno = 0;
  return Check(std::fflush(stdout) == 0 && !std::ferror(stdout));
}

int ResultOutput::Finish(int status) {
  Flush();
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
