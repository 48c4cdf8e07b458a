#include "searchkit/worker_pool.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace fleetscan::searchkit {

namespace {

// The buffer ThreadBuffer gives, one a thread.
struct Buffer {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};
thread_local Buffer buffer;
std::atomic<unsigned> buffersHeld{0};

void ReleaseThreadBuffer() {
  if (buffer.size == 0) return;
  buffer.bytes.reset();
  buffer.size = 0;
  buffersHeld.fetch_sub(1, std::memory_order_relaxed);
}

class WorkerPool {
 public:
  WorkerPool() { pthread_atfork(nullptr, nullptr, [] { Shared().ForgetThreads(); }); }

  static WorkerPool& Shared() {
    // Never destroyed: its threads wait for work until the process ends.
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
  }

  void ScanOpened() {
    std::lock_guard lock(mutex_);
    ++openScans_;
  }

  void ScanClosed() {
    {
      std::lock_guard lock(mutex_);
      // A close with none open is a parent's scan closed in a forked child.
      if (openScans_ == 0 || --openScans_ != 0) return;
      ++trims_;
    }
    wake_.notify_all();
  }

  bool Run(std::function<void()> job, unsigned threads) {
    std::unique_lock lock(mutex_);
    while (started_ < threads) {
      try {
        std::thread(&WorkerPool::Serve, this).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++started_;
    }
    if (started_ == 0) return false;
    jobs_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return true;
  }

 private:
  // In a child after fork the threads are gone and the lock may be held by
  // one of them: start afresh, so that the child can scan on threads of its
  // own. What was queued belongs to the parent's scans.
  void ForgetThreads() {
    new (&mutex_) std::mutex;
    new (&wake_) std::condition_variable;
    new (&jobs_) std::deque<std::function<void()>>;
    started_ = 0;
    // The parent's open scans are not the child's to use or close: none is
    // open here, so that its own last close lets its threads' buffers go.
    openScans_ = 0;
    buffersHeld.store(0, std::memory_order_relaxed);  // theirs, gone with them
  }

  // Runs jobs; woken without one after the last scan closed, lets go of
  // its buffer if still no scan is open.
  void Serve() {
    std::uint64_t trimsSeen = 0;
    for (;;) {
      std::function<void()> job;
      bool trim = false;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !jobs_.empty() || trims_ != trimsSeen; });
        if (jobs_.empty()) {
          trimsSeen = trims_;
          trim = openScans_ == 0;
        } else {
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
      }
      if (job) {
        job();
      } else if (trim) {
        ReleaseThreadBuffer();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  unsigned started_ = 0;
  unsigned openScans_ = 0;
  std::uint64_t trims_ = 0;  // times the last open scan closed
};

}  // namespace

bool RunOnPool(std::function<void()> job, unsigned threads) {
  return WorkerPool::Shared().Run(std::move(job), threads);
}

unsigned char* ThreadBuffer(std::size_t size) {
  if (buffer.size < size) {
    ReleaseThreadBuffer();
    buffer.bytes.reset(new (std::nothrow) unsigned char[size]);
    if (!buffer.bytes) return nullptr;
    buffer.size = size;
    buffersHeld.fetch_add(1, std::memory_order_relaxed);
  }
  return buffer.bytes.get();
}

void ScanOpened() { WorkerPool::Shared().ScanOpened(); }

void ScanClosed() { WorkerPool::Shared().ScanClosed(); }

unsigned PoolBuffersHeld() { return buffersHeld.load(std::memory_order_relaxed); }

}  // namespace fleetscan::searchkit
