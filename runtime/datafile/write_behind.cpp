/*
 * Keeps two byte offsets under one mutex, written_ and handed_, and asks the kernel to start
 * writing the range between them. WrittenUpTo advances written_ and wakes Run, which takes the
 * whole gap at once. Without a thread, the caller makes that request itself.
 */
#include "runtime/datafile/write_behind.h"

#include <fcntl.h>

#include "runtime/datafile/build_thread.h"

namespace fleetscan::rt::datafile {
namespace {

// `to` must exceed `from`: a length of 0 would mean through to the end of the file.
void HandToDisk(int fd, std::uint64_t from, std::uint64_t to) {
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                    SYNC_FILE_RANGE_WRITE);
}

}  // namespace

WriteBehind::~WriteBehind() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  ::pthread_join(thread_, nullptr);
}

void* WriteBehind::Start(void* self) {
  static_cast<WriteBehind*>(self)->Run();
  return nullptr;
}

void WriteBehind::StartThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (threaded_) return;
  threaded_ = StartBuildThread(thread_, &WriteBehind::Start, this);
}

void WriteBehind::WrittenUpTo(std::uint64_t end) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (end <= written_) return;
  written_ = end;
  if (threaded_) {
    changed_.notify_one();
    return;
  }
  const std::uint64_t from = handed_;
  handed_ = end;
  lock.unlock();
  HandToDisk(fd_, from, end);
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return written_ > handed_ || stop_; });
    if (stop_) return;
    const std::uint64_t from = handed_, to = written_;
    // Claimed before unlocking, so a later report only widens the next range: with 4096 claimed
    // and 12288 reported meanwhile, the next pass takes 4096 to 12288.
    handed_ = to;
    lock.unlock();
    HandToDisk(fd_, from, to);
    lock.lock();
  }
}

}  // namespace fleetscan::rt::datafile
