/*
 * Opens a file, takes two numbers from its header, and from then on finds each record by computing
 * its offset. Open hands the descriptor to the reader it returns, which closes it when destroyed.
 * Reads go by position, so records can be asked for in any order.
 */
#include "cli/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/core/status.h"
#include "searchkit/layout.h"
#include "searchkit/little_endian.h"

namespace fleetscan::cli {

namespace {

// Reads `count` bytes at `offset`; the bytes read, or -1 with errno set.
ssize_t ReadAt(int fd, char* to, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  // pread may return less than asked, so the loop goes on from where it stopped, and only the end
  // of the file gives a short count. With 69 bytes wanted and 40 left, the passes get 40 and 0,
  // and 40 is returned.
  while (got < count) {
    const ssize_t n = pread(fd, to + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

std::optional<RecordReader> RecordReader::Open(const std::string& fileName, std::string& error) {
  // Non-blocking, so that a FIFO cannot hang the open.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = rt::Status::FromErrno(errno, fileName, "cannot open").message();
    return std::nullopt;
  }
  char header[layout::kHeaderSize];
  const ssize_t got = ReadAt(fd, header, sizeof header, 0);
  if (got != static_cast<ssize_t>(sizeof header)) {
    // The message is built before close, which may change errno.
    error = got < 0 ? rt::Status::FromErrno(errno, fileName, "cannot read the header").message()
                    : fileName + ": cannot read the header: the file is shorter than a header";
    close(fd);
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(header);
  return RecordReader(fileName, fd,
                      static_cast<std::uint32_t>(layout::LoadLittleEndian(bytes + layout::kSlotLengthOffset, 2)),
                      static_cast<std::uint32_t>(layout::LoadLittleEndian(bytes + layout::kDataOffsetOffset, 2)));
}

// The source is left with -1, so its destructor closes nothing and the descriptor is closed once.
RecordReader::RecordReader(RecordReader&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      fd_(std::exchange(other.fd_, -1)),
      slotLength_(other.slotLength_),
      dataOffset_(other.dataOffset_) {}

RecordReader::~RecordReader() {
  if (fd_ >= 0) close(fd_);
}

std::optional<std::string> RecordReader::Read(std::uint32_t number, std::string& error) const {
  // Starts as blanks that the read overwrites: a number wholly past the end of the file gives a
  // blank record, not an error.
  std::string record(layout::kRecordLength, ' ');
  const ssize_t got = ReadAt(fd_, record.data(), record.size(),
                             layout::RecordOffset(dataOffset_, slotLength_, number));
  if (got < 0) {
    error = rt::Status::FromErrno(errno, fileName_, "cannot read record " + std::to_string(number)).message();
    return std::nullopt;
  }
  // A last record the file cuts short shows what there is, blank-padded.
  return record;
}

}  // namespace fleetscan::cli
