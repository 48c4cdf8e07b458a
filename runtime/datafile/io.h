// Checked file I/O for the data file driver: descriptors that close
// themselves, reads and writes that finish or say why not, and a write
// buffer that makes appending a record a copy.
//
// Every call that can fail gives one Status; a failed system call becomes
// one in Status::FromErrno alone, so every system failure of the driver
// reads "<file>: <what>: <the system's reason>".
#ifndef FLEETSCAN_RUNTIME_DATAFILE_IO_H_
#define FLEETSCAN_RUNTIME_DATAFILE_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/system_calls.h"

namespace fleetscan::rt::datafile {

// "<file>: cannot get the memory it needs: <the system's reason>".
Status OutOfMemory(std::string_view file);

// The words a call says its system failure in, for calls that do not know
// whose file they work on. Both views must outlive the call (or the object
// that keeps them).
struct ErrorContext {
  std::string_view file;
  std::string_view what;

  Status Failed(int errnum) const { return Status::FromErrno(errnum, file, what); }
};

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

// Writes all `size` bytes at `offset`, through short writes and EINTR. A
// failure is said in `context`.
Status WriteAll(SystemCalls& system, int fd, const void* data, std::size_t size,
                std::uint64_t offset, const ErrorContext& context);

// Reads up to `size` bytes at `offset`, through short reads and EINTR,
// until the end of the file: how many arrived. A failure is said in
// `context`.
StatusOr<std::size_t> ReadAll(SystemCalls& system, int fd, void* data, std::size_t size,
                              std::uint64_t offset, const ErrorContext& context);

// Bytes appended to a file, gathered in a buffer of 1 MiB that the writer
// built on it drains whenever it is full: the part every buffered writer
// of the driver shares.
class AppendBuffer {
 public:
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  // Fails only when a full buffer's drain fails; then the file is
  // incomplete and the writer is done with. The common case is a copy and
  // an OK Status, which takes no memory.
  Status Append(const void* data, std::size_t size) {
    if (size > kCapacity - used_) return AppendSlow(data, size);
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return Status();
  }

 protected:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  // Its writes fail in `context`.
  AppendBuffer(std::uint64_t start, const ErrorContext& context);
  // Not virtual: the writers are final and never deleted through this base.
  ~AppendBuffer() = default;

  // Sends buffer_[0, used_) to offset_ (or hands it on to be sent), then
  // moves offset_ on by used_ and empties the buffer.
  virtual Status Drain() = 0;

  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t offset_;  // where the buffer's first byte goes
  ErrorContext context_;

 private:
  Status AppendSlow(const void* data, std::size_t size);
};

// Appends to a file from offset `start` on, in large writes.
class BufferedWriter final : public AppendBuffer {
 public:
  BufferedWriter(SystemCalls& system, int fd, std::uint64_t start, const ErrorContext& context);

  // Writes what was appended.
  Status Flush() { return Drain(); }

 private:
  Status Drain() override;

  SystemCalls* system_;
  int fd_;
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_IO_H_
