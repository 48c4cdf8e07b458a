#include "searchkit/worker_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace fleetscan::searchkit {

namespace {

class WorkerPool {
 public:
  WorkerPool() { pthread_atfork(nullptr, nullptr, [] { Shared().ForgetThreads(); }); }

  static WorkerPool& Shared() {
    // Never destroyed: its threads wait for work until the process ends.
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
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
  }

  void Serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  unsigned started_ = 0;
};

}  // namespace

bool RunOnPool(std::function<void()> job, unsigned threads) {
  return WorkerPool::Shared().Run(std::move(job), threads);
}

unsigned char* ThreadBuffer(std::size_t size) {
  struct Buffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
  };
  thread_local Buffer buffer;
  if (buffer.size < size) {
    buffer.bytes.reset();
    buffer.size = 0;
    buffer.bytes.reset(new (std::nothrow) unsigned char[size]);
    if (!buffer.bytes) return nullptr;
    buffer.size = size;
  }
  return buffer.bytes.get();
}

}  // namespace fleetscan::searchkit
