// Checked file I/O for the data file driver: descriptors that close
// themselves, reads and writes that finish or say why not, and a write
// buffer that makes appending a record a copy.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_IO_H_
#define FLEETSCAN_RUNTIME_DATAFILE_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "runtime/datafile/system_calls.h"

namespace fleetscan::rt::datafile {

// Owns a descriptor; closes it when replaced or destroyed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// Writes all `size` bytes at `offset`, through short writes and EINTR.
// Returns 0, or the errno of the failure.
int WriteAll(SystemCalls& system, int fd, const void* data, std::size_t size, std::uint64_t offset);

// Reads up to `size` bytes at `offset`, through short reads and EINTR, until
// the end of the file; `got` says how many arrived. Returns 0 or an errno.
int ReadAll(SystemCalls& system, int fd, void* data, std::size_t size, std::uint64_t offset,
            std::size_t& got);

// Bytes appended to a file, gathered in a buffer of 1 MiB that the writer
// built on it drains whenever it is full: the part every buffered writer
// of the driver shares.
class AppendBuffer {
 public:
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  // Returns 0, or the errno of a failed drain; after a failure the file is
  // incomplete and the writer is done with.
  int Append(const void* data, std::size_t size) {
    if (size > kCapacity - used_) return AppendSlow(data, size);
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return 0;
  }

 protected:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  explicit AppendBuffer(std::uint64_t start);
  // Not virtual: the writers are final and never deleted through this base.
  ~AppendBuffer() = default;

  // Sends buffer_[0, used_) to offset_ (or hands it on to be sent), then
  // moves offset_ on by used_ and empties the buffer. Returns 0 or an errno.
  virtual int Drain() = 0;

  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t offset_;  // where the buffer's first byte goes

 private:
  int AppendSlow(const void* data, std::size_t size);
};

// Appends to a file from its start on, in large writes.
class BufferedWriter final : public AppendBuffer {
 public:
  BufferedWriter(SystemCalls& system, int fd);

  // Writes what was appended. Returns 0 or the errno of the failed write.
  int Flush() { return Drain(); }

 private:
  int Drain() override;

  SystemCalls* system_;
  int fd_;
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_IO_H_
