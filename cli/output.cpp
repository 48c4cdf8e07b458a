/*
 * Gathers lines in one buffer and passes it to stdout in blocks, while Check turns each outcome
 * into a lasting state: open, closed by the reader, or failed. LineSpace makes room and EndLine
 * commits the text, so they go in pairs; WriteLine is that pair around a copy. Finish comes last,
 * since it pushes out the remainder.
 */
#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/status.h"

namespace fleetscan::cli {

// The first failure sticks. EIO stands in when errno is 0, because a failure_ of 0 means none.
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

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

bool ResultOutput::WriteBlock() {
  // Cleared so that Check cannot read a stale EPIPE as a closed pipe.
  errno = 0;
  const bool written = std::fwrite(block_.data(), 1, used_, stdout) == used_;
  used_ = 0;
  return Check(written);
}

bool ResultOutput::WriteLine(std::string_view text) {
  char* const line = LineSpace(text.size());
  std::memcpy(line, text.data(), text.size());
  return EndLine(line + text.size());
}

// The extra byte is EndLine's line break: with 65000 bytes used and `most` 600, 65601 exceeds
// 65536, so the block goes out first. A later call may resize the block, which invalidates the
// pointer.
char* ResultOutput::LineSpace(std::size_t most) {
  // A full block goes out first; a line longer than a block gets room.
  if (used_ + most + 1 > kBlockBytes && used_ > 0 && !closed_ && failure_ == 0) WriteBlock();
  if (block_.size() < used_ + most + 1) block_.resize(std::max(kBlockBytes, used_ + most + 1));
  return block_.data() + used_;
}

bool ResultOutput::EndLine(char* end) {
  if (closed_ || failure_ != 0) {
    // Drops the line, so the buffer stops growing.
    used_ = 0;
    return false;
  }
  used_ = static_cast<std::size_t>(end - block_.data());
  block_[used_++] = '\n';
  if (lineBuffered_) {
    if (!WriteBlock()) return false;
    errno = 0;
    return Check(std::fflush(stdout) == 0);
  }
  return used_ < kBlockBytes || WriteBlock();
}

int ResultOutput::Finish(int status) {
  if (!closed_ && failure_ == 0 && (used_ == 0 || WriteBlock())) {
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
