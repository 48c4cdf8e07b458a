// Starts the disk on the pages of a file as they are written, on a thread
// of its own: handing the pages to the disk costs the thread that does it
// about a fifth of what writing them costs, and the writer goes on
// meanwhile. A hint only: the final fdatasync still writes whatever is
// left and reports any failure. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_WRITE_BEHIND_H_
#define FLEETSCAN_RUNTIME_DATAFILE_WRITE_BEHIND_H_

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace fleetscan::rt::datafile {

class WriteBehind {
 public:
  // For the file open on `fd`, which must stay open while this lives.
  explicit WriteBehind(int fd) : fd_(fd) {}
  // Waits for the pages being handed over; the rest are the kernel's.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts the thread that hands the pages over. Called on the thread
  // that made this object, not on the one that writes: creating a thread
  // allocates, and a first allocation on a writing thread would give it a
  // malloc arena of its own (see BackgroundWriter::StartThread).
  void StartThread();

  // The bytes up to `end` are written: their pages may go to the disk.
  // Without a thread, they are handed over here.
  void WrittenUpTo(std::uint64_t end);

 private:
  static void* Start(void* self);
  void Run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t handed_ = 0;   // pages before it are the disk's
  std::uint64_t written_ = 0;  // bytes before it are written
  bool stop_ = false;
  bool threaded_ = false;
  pthread_t thread_{};
};

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_WRITE_BEHIND_H_
