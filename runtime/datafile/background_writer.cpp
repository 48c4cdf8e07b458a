#include "runtime/datafile/background_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "runtime/datafile/io.h"

namespace fleetscan::rt::datafile {

BackgroundWriter::BackgroundWriter(SystemCalls& system, int fd, std::uint64_t start)
    : AppendBuffer(start),
      system_(&system),
      fd_(fd),
      writing_(std::make_unique<unsigned char[]>(kCapacity)) {}

BackgroundWriter::~BackgroundWriter() {
  if (!threaded_) return;
  {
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

int BackgroundWriter::Write(const unsigned char* data, std::size_t size, std::uint64_t offset) {
  const int error = WriteAll(*system_, fd_, data, size, offset);
  // Starts the disk on these pages now rather than at the final fdatasync,
  // which reports any failure; a hint only.
  if (error == 0) {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
  }
  return error;
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || syncWanted_ || stop_; });
    if (!busy_ && syncWanted_) {
      lock.unlock();
      const int error = system_->Fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      syncError_ = error;
      syncWanted_ = false;
      syncDone_ = true;
      changed_.notify_all();
      continue;
    }
    if (!busy_) return;
    lock.unlock();
    const int error = Write(writing_.get(), pendingSize_, pendingOffset_);
    lock.lock();
    if (error_ == 0) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

int BackgroundWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
  return error_;
}

int BackgroundWriter::Drain() {
  if (!threaded_ && !stop_) {
    // A thread of pthread_create rather than std::thread: std::thread frees
    // its start state on the new thread, and that first free gives the
    // thread a malloc arena of its own, address space that outlives the
    // build and that a later allocation falls back on past a memory limit.
    // The thread takes no signal: they stay with the threads that had them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    threaded_ = ::pthread_create(&thread_, nullptr, &BackgroundWriter::Start, this) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!threaded_) stop_ = true;  // no thread: written here, as by BufferedWriter
  }
  if (!threaded_) {
    if (const int error = WriteAll(*system_, fd_, buffer_.get(), used_, offset_)) return error;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    if (const int error = WaitIdle(lock)) return error;
    buffer_.swap(writing_);
    pendingSize_ = used_;
    pendingOffset_ = offset_;
    busy_ = true;
    changed_.notify_all();
  }
  offset_ += used_;
  used_ = 0;
  return 0;
}

int BackgroundWriter::Flush() {
  if (used_ > 0) {
    if (const int error = Drain()) return error;
  }
  if (!threaded_) return 0;
  std::unique_lock<std::mutex> lock(mutex_);
  return WaitIdle(lock);
}

void BackgroundWriter::StartSync() {
  if (!threaded_) {
    syncError_ = system_->Fdatasync(fd_) == 0 ? 0 : errno;
    syncDone_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    syncWanted_ = true;
  }
  changed_.notify_all();
}

int BackgroundWriter::WaitSync() {
  if (threaded_) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return syncDone_; });
  }
  return syncError_;
}

ssize_t SerializedCalls::Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Pwrite(fd, data, size, offset);
}

ssize_t SerializedCalls::Pread(int fd, void* data, std::size_t size, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Pread(fd, data, size, offset);
}

int SerializedCalls::Fdatasync(int fd) { return inner_->Fdatasync(fd); }

int SerializedCalls::Fsync(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Fsync(fd);
}

int SerializedCalls::Rename(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->Rename(from, to);
}

int SerializedCalls::FcntlLock(int fd, int command, struct flock* range) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inner_->FcntlLock(fd, command, range);
}

}  // namespace fleetscan::rt::datafile
