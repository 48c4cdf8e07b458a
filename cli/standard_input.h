// "-" as FILE: standard input, read once from front to back. A pipe has no
// size before its end and cannot be read twice, so each command reads it
// in order and checks its size when it gets there.
#ifndef FLEETSCAN_CLI_STANDARD_INPUT_H_
#define FLEETSCAN_CLI_STANDARD_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/format.h"

namespace fleetscan::cli {

// How messages name standard input, where they name a file.
inline constexpr const char* kStandardInputName = "standard input";

// True for the operand "-".
bool IsStandardInput(std::string_view operand);

// A stream read in order through read(), counting what it has read.
class InputStream {
 public:
  explicit InputStream(int fd) : fd_(fd) {}

  int fd() const { return fd_; }
  // Bytes read so far.
  std::uint64_t offset() const { return offset_; }

  // Reads `count` bytes into `to`; fewer only where the stream ends. A
  // failed read names the stream and the offset.
  rt::StatusOr<std::size_t> Read(void* to, std::size_t count);

  // Reads and drops bytes until offset() is `to` or the stream ends.
  rt::Status SkipTo(std::uint64_t to);

 private:
  int fd_;
  std::uint64_t offset_ = 0;
};

// A demo data file's header read from `input` and checked as OpenFile
// checks a file's, in its words; `bytes` are those read.
struct InputHeader {
  std::vector<unsigned char> bytes;
  rt::datafile::Header header;
};
rt::StatusOr<InputHeader> ReadInputHeader(InputStream& input);

// The size check OpenFile makes at the start, made where a stream is read
// to the end: reads on to one byte past the size `header` gives (no
// further: a stream may never end) and checks what came.
rt::Status CheckInputSize(InputStream& input, const rt::datafile::Header& header);

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_STANDARD_INPUT_H_
