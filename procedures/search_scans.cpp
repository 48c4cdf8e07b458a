#include "procedures/search_scans.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "searchkit/scanfile.h"

namespace fleetscan::procedures {
namespace {

// SCANFILE has one static work area: calls never overlap, whichever search
// or thread makes them.
std::mutex& KitLock() {
  static std::mutex lock;
  return lock;
}

// The bytes this thread has read through the system so far.
std::uint64_t BytesReadByThisThread() {
  std::FILE* io = std::fopen("/proc/thread-self/io", "r");
  if (io == nullptr) return 0;
  unsigned long long rchar = 0;
  if (std::fscanf(io, "rchar: %llu", &rchar) != 1) rchar = 0;
  std::fclose(io);
  return rchar;
}

// Scan threads that were cancelled while the kit still ran; they finish
// their scan and are joined at the next scan or when the program ends.
class Stragglers {
 public:
  ~Stragglers() { JoinAll(); }
  void Add(std::thread thread) {
    std::lock_guard guard(lock_);
    threads_.push_back(std::move(thread));
  }
  void JoinAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard guard(lock_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  std::mutex lock_;
  std::vector<std::thread> threads_;
};

Stragglers& Abandoned() {
  static Stragglers stragglers;
  return stragglers;
}

}  // namespace

// One call of the kit, on a thread of its own so that a cancel need not
// wait for it: the kit's scan cannot be interrupted.
struct SearchScans::Running {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  bool cancelled = false;
  std::uint32_t result = 0;
  std::uint64_t bytes = 0;
  std::chrono::nanoseconds time{0};
};

SearchScans::SearchScans(std::string fileName, std::array<std::string, 4> strings, std::string modeText)
    : fileName_(std::move(fileName)), strings_(std::move(strings)), modeText_(std::move(modeText)) {}

SearchScans::~SearchScans() { Cancel(); }

std::uint32_t SearchScans::Next(std::uint32_t startRecord) {
  if (cancelled_) return 0;
  auto running = std::make_shared<Running>();
  {
    std::lock_guard guard(runningLock_);
    running_ = running;
    running->cancelled = cancelled_;  // a cancel before this one was seen
  }
  std::thread scan([running, startRecord, file = fileName_, strings = strings_, mode = modeText_] {
    std::lock_guard kit(KitLock());
    const std::uint64_t before = BytesReadByThisThread();
    const auto began = std::chrono::steady_clock::now();
    const std::uint32_t r = searchkit::SCANFILE(file.c_str(), strings[0].c_str(), strings[1].c_str(),
                                                strings[2].c_str(), strings[3].c_str(), mode.c_str(),
                                                startRecord);
    const auto time = std::chrono::steady_clock::now() - began;
    const std::uint64_t bytes = BytesReadByThisThread() - before;
    std::lock_guard guard(running->lock);
    running->result = r;
    running->bytes = bytes;
    running->time = std::chrono::duration_cast<std::chrono::nanoseconds>(time);
    running->done = true;
    running->changed.notify_all();
  });
  std::unique_lock guard(running->lock);
  running->changed.wait(guard, [&] { return running->done || running->cancelled; });
  if (!running->done) {
    guard.unlock();
    Abandoned().Add(std::move(scan));
    return 0;
  }
  guard.unlock();
  scan.join();
  Abandoned().JoinAll();
  bytes_ += running->bytes;
  time_ += running->time;
  return running->result;
}

void SearchScans::Cancel() {
  std::lock_guard runningGuard(runningLock_);
  cancelled_ = true;
  if (const std::shared_ptr<Running> running = running_) {
    std::lock_guard guard(running->lock);
    running->cancelled = true;
    running->changed.notify_all();
  }
}

}  // namespace fleetscan::procedures
