/*
 * Reads a data file from a stream that cannot seek. Read does the actual reading and advances the
 * offset; SkipTo, the header check and the size check all build on it. The header must be read
 * first, since its record count gives the expected size.
 */
#include "cli/standard_input.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "reading/full_read.h"

namespace fleetscan::cli {

bool IsStandardInput(std::string_view operand) { return operand == "-"; }

rt::StatusOr<std::size_t> InputStream::Read(void* to, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(to);
  std::size_t got = 0;
  // A pipe may deliver less than was asked for, so reading repeats until `count` is reached or a
  // read gives 0 bytes.
  while (got < count) {
    const reading::FullRead read = reading::ReadSome(fd_, bytes + got, count - got);
    if (read.error != 0) {
      return rt::Status::FromErrno(read.error, kStandardInputName, "read error at offset " + std::to_string(offset_));
    }
    if (read.got == 0) break;
    got += read.got;
    offset_ += read.got;
  }
  return got;
}

rt::Status InputStream::SkipTo(std::uint64_t to) {
  unsigned char dropped[64 * 1024];
  while (offset_ < to) {
    // Dropping 150000 bytes takes reads of 65536, 65536 and 18928.
    const rt::StatusOr<std::size_t> got =
        Read(dropped, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof dropped, to - offset_)));
    if (!got.ok()) return got.status();
    if (*got == 0) break;
  }
  return rt::Status::Ok();
}

rt::StatusOr<InputHeader> ReadInputHeader(InputStream& input) {
  InputHeader read;
  read.bytes.resize(rt::datafile::kDriverHeaderSize);
  const rt::StatusOr<std::size_t> got = input.Read(read.bytes.data(), read.bytes.size());
  if (!got.ok()) return got.status();
  // A short stream leaves fewer bytes, and the check sees just those.
  read.bytes.resize(*got);
  rt::StatusOr<rt::datafile::Header> header = rt::datafile::CheckHeaderBytes(read.bytes, kStandardInputName);
  if (!header.ok()) return header.status();
  read.header = *header;
  return read;
}

rt::Status CheckInputSize(InputStream& input, const rt::datafile::Header& header) {
  const std::uint64_t size = rt::datafile::DataFileSize(header.records);
  if (rt::Status read = input.SkipTo(size + 1); !read.ok()) return read;
  const bool more = input.offset() > size;
  return rt::datafile::CheckFileSize(header, more ? size + 1 : input.offset(), kStandardInputName, more);
}

}  // namespace fleetscan::cli
