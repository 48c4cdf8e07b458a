/*
 * Hands appended bytes to a writing thread through a ring of blocks guarded by mutex_, with
 * changed_ waking both sides. Drain queues the writer's own filled buffer and AppendBlock the
 * caller's memory; Run takes blocks from the front, writes them at the offsets fixed when they
 * were queued, and keeps the first error for later calls to return. If no thread can be started,
 * the same calls write directly. The order is appends, Flush, StartSync, WaitSync. SerializedCalls
 * lets both threads share one SystemCalls.
 */
#include "runtime/datafile/background_writer.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>

#include "runtime/datafile/build_thread.h"
#include "runtime/datafile/io.h"

namespace fleetscan::rt::datafile {

BackgroundWriter::BackgroundWriter(SystemCalls& system, int fd, std::uint64_t start,
                                   const ErrorContext& writing, const ErrorContext& syncing)
    : AppendBuffer(start, writing),
      system_(&system),
      fd_(fd),
      writing_(std::make_unique<unsigned char[]>(kCapacity)),
      syncing_(syncing),
      behind_(fd) {}

BackgroundWriter::~BackgroundWriter() {
  if (!threaded_) return;
  {
    // Set under the mutex so that Run cannot test its condition, miss the notification and then
    // sleep for good, which would hang the join.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  ::pthread_join(thread_, nullptr);
}

void* BackgroundWriter::Start(void* writer) {
  static_cast<BackgroundWriter*>(writer)->Run();
  return nullptr;
}

Status BackgroundWriter::Write(const unsigned char* data, std::size_t size, std::uint64_t offset) {
  Status written = WriteAll(*system_, fd_, data, size, offset, context_);
  // Starts the disk on these pages now rather than at the final fdatasync.
  if (written.ok()) behind_.WrittenUpTo(offset + size);
  return written;
}

Status BackgroundWriter::Sync() {
  if (system_->Fdatasync(fd_) != 0) return syncing_.Failed(errno);
  return Status::Ok();
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ > 0 || syncWanted_ || stop_; });
    if (queued_ > 0) {
      // Left in the queue until done with, so that Flush waits for it.
      const Block block = queue_[first_];
      // After an error or a stop, blocks are still taken off the queue but not written, so each
      // caller's block gets its Written call and waiting callers wake up.
      const bool write = error_.ok() && !stop_;
      lock.unlock();
      Status written = write ? Write(block.data, block.size, block.offset) : Status::Ok();
      if (block.done != nullptr) block.done->Written(block.tag);
      lock.lock();
      if (error_.ok()) error_ = std::move(written);
      if (block.done == nullptr) ownQueued_ = false;
      first_ = (first_ + 1) % kQueued;
      --queued_;
      changed_.notify_all();
      continue;
    }
    // Reached only with an empty queue, so the sync starts after the writes queued before it.
    if (syncWanted_) {
      lock.unlock();
      Status synced = Sync();
      lock.lock();
      synced_ = std::move(synced);
      syncWanted_ = false;
      syncDone_ = true;
      changed_.notify_all();
      continue;
    }
    return;  // stopped, with nothing left to do
  }
}

Status BackgroundWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return queued_ == 0; });
  return error_;
}

bool BackgroundWriter::StartThread() {
  // stop_ doubles as the mark of a failed start: one attempt is made, and later calls write
  // directly.
  if (!threaded_ && !stop_) {
    threaded_ = StartBuildThread(thread_, &BackgroundWriter::Start, this);
    if (!threaded_) stop_ = true;  // no thread: written here, as by BufferedWriter
    // The new thread may already run, but the queue is still empty, so it cannot call behind_
    // before this has returned.
    if (threaded_) behind_.StartThread();
  }
  return threaded_;
}

Status BackgroundWriter::Drain() {
  if (!StartThread()) {
    if (Status e = WriteAll(*system_, fd_, buffer_.get(), used_, offset_, context_); !e.ok()) {
      return e;
    }
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    // The swap needs writing_ back from the thread, as well as a free slot.
    changed_.wait(lock, [this] { return !ownQueued_ && queued_ < kQueued; });
    if (!error_.ok()) return error_;
    buffer_.swap(writing_);
    // The next free slot, wrapping round: with first_ 30 and queued_ 3, slots 30, 31 and 0 are in
    // use and the block goes to (30 + 3) % 32 = 1.
    queue_[(first_ + queued_++) % kQueued] = {writing_.get(), used_, offset_, nullptr, 0};
    ownQueued_ = true;
    changed_.notify_all();
  }
  offset_ += used_;
  used_ = 0;
  return Status::Ok();
}

Status BackgroundWriter::AppendBlock(const unsigned char* data, std::size_t size,
                                     BlockDone& done, std::uint64_t tag) {
  // Buffered bytes go first, since they come before the block in the file: 100 bytes at offset
  // 4096 move offset_ to 4196, where the block is then written.
  if (used_ > 0) {
    if (Status e = Drain(); !e.ok()) {
      done.Written(tag);
      return e;
    }
  }
  if (!StartThread()) {
    Status e = WriteAll(*system_, fd_, data, size, offset_, context_);
    done.Written(tag);
    if (!e.ok()) return e;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ < kQueued; });
    if (!error_.ok()) {
      lock.unlock();
      done.Written(tag);
      return error_;
    }
    queue_[(first_ + queued_++) % kQueued] = {data, size, offset_, &done, tag};
    changed_.notify_all();
  }
  offset_ += size;
  return Status::Ok();
}

Status BackgroundWriter::Flush() {
  Status drained = used_ > 0 ? Drain() : Status::Ok();
  if (!threaded_) return drained;
  // Even after a failed drain: the writing thread is done with every block
  // handed over before the caller may free or reuse them.
  std::unique_lock<std::mutex> lock(mutex_);
  Status idle = WaitIdle(lock);
  return drained.ok() ? idle : drained;
}

void BackgroundWriter::StartSync() {
  if (!threaded_) {
    synced_ = Sync();
    syncDone_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    syncWanted_ = true;
  }
  changed_.notify_all();
}

// With a thread, StartSync must have been called before: nothing else leads to syncDone_, and the
// wait would not end.
Status BackgroundWriter::WaitSync() {
  if (threaded_) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return syncDone_; });
  }
  return synced_;
}

ssize_t SerializedCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Pwrite(fd, data, size, offset);
}

ssize_t SerializedCalls::Pread(int fd, void* data, std::size_t size, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Pread(fd, data, size, offset);
}

// Runs without mutex_, so inner_ has to accept an Fdatasync while another of its calls is in
// progress.
int SerializedCalls::Fdatasync(int fd) { return inner_->Fdatasync(fd); }

int SerializedCalls::Fsync(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Fsync(fd);
}

int SerializedCalls::Rename(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Rename(from, to);
}

int SerializedCalls::Unlink(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Unlink(path);
}

int SerializedCalls::FcntlLock(int fd, int command, struct flock* range) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->FcntlLock(fd, command, range);
}

}  // namespace fleetscan::rt::datafile
