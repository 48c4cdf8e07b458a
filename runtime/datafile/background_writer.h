// Appends to a file through two buffers: while one is written by a thread
// of its own, the caller fills the other, so that making the bytes and
// writing them overlap. The bytes and their order are those of
// BufferedWriter. Blocks of the caller's own memory can be appended too,
// written from there without a copy. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_BACKGROUND_WRITER_H_
#define FLEETSCAN_RUNTIME_DATAFILE_BACKGROUND_WRITER_H_

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <array>
#include <memory>
#include <mutex>

#include "runtime/datafile/io.h"
#include "runtime/datafile/system_calls.h"
#include "runtime/datafile/write_behind.h"

namespace fleetscan::rt::datafile {

// Append fails with a write that failed since the last call (a write
// fails at the call after it was handed over, at the latest at Flush).
class BackgroundWriter final : public AppendBuffer {
 public:
  // Writes to `fd` from offset `start` on; its writes fail in `writing`,
  // its sync in `syncing`. `system` must take calls from the writing thread
  // while the caller makes others (see SerializedCalls).
  BackgroundWriter(SystemCalls& system, int fd, std::uint64_t start, const ErrorContext& writing,
                   const ErrorContext& syncing);
  // Waits for the write in progress; blocks not yet written, handed over or
  // not, are dropped.
  ~BackgroundWriter();

  // Told when a block of the caller's is no longer needed.
  class BlockDone {
   public:
    // Called for the block of `tag`, written or not: on the writing thread,
    // or on the caller's in AppendBlock (without a thread, or when the block
    // is refused). Must not allocate: a first allocation
    // or free on the writing thread would give it a malloc arena of its own.
    virtual void Written(std::uint64_t tag) = 0;

   protected:
    ~BlockDone() = default;
  };

  // Appends the `size` bytes at `data`, which stay the caller's: they are
  // written from there after everything appended before, and then `done`
  // is told, with `tag`. Waits while kQueued blocks wait to be written. A
  // failure shows at a later call, as of Append.
  Status AppendBlock(const unsigned char* data, std::size_t size, BlockDone& done,
                     std::uint64_t tag);

  // The blocks that may wait to be written at once.
  static constexpr std::size_t kQueued = 32;

  // Writes everything appended and waits for it.
  Status Flush();

  // After Flush: starts fdatasync of the file on the writing thread, so
  // that the caller can go on meanwhile; WaitSync waits for it and gives
  // its outcome. Without a thread the sync is made at once.
  void StartSync();
  Status WaitSync();

 private:
  // A write the thread is to make, in the order they were handed over.
  struct Block {
    const unsigned char* data;
    std::size_t size;
    std::uint64_t offset;
    BlockDone* done;  // null for the buffer writing_
    std::uint64_t tag;
  };

  // Hands the filled buffer to the thread once the previous one is written.
  Status Drain() override;
  bool StartThread();
  Status WaitIdle(std::unique_lock<std::mutex>& lock);
  static void* Start(void* writer);
  void Run();  // the thread's loop
  Status Write(const unsigned char* data, std::size_t size, std::uint64_t offset);
  Status Sync();

  SystemCalls* system_;
  int fd_;
  std::unique_ptr<unsigned char[]> writing_;  // the thread's while ownQueued_; buffer_ is the caller's

  std::mutex mutex_;
  std::condition_variable changed_;
  // A ring of fixed size, so that the writing thread never frees memory
  // (see BlockDone): blocks [first_, first_ + queued_), the first being
  // written.
  std::array<Block, kQueued> queue_{};
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  bool ownQueued_ = false;   // writing_ holds bytes not yet written
  bool stop_ = false;
  Status error_;      // of the first failed write; no write is made after it
  bool syncWanted_ = false;
  bool syncDone_ = false;
  Status synced_;
  ErrorContext syncing_;
  bool threaded_ = false;
  pthread_t thread_{};
  // Its thread is joined after the writing thread, which hands it pages.
  WriteBehind behind_;
};

// Calls `inner` one at a time, whichever thread calls: a build's writing
// thread and the thread that adds records share one seam. Fdatasync alone
// goes through at once: it may take long, a build never makes two at
// once, and the data file's fdatasync runs while the key is written.
class SerializedCalls : public SystemCalls {
 public:
  explicit SerializedCalls(SystemCalls& inner) : inner_(&inner) {}

  ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
  ssize_t Pread(int fd, void* data, std::size_t size, off_t offset) override;
  int Fdatasync(int fd) override;
  int Fsync(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int FcntlLock(int fd, int command, struct flock* lock) override;

 private:
  SystemCalls* inner_;
  std::mutex mutex_;
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_BACKGROUND_WRITER_H_
