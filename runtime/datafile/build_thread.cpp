/*
 * Blocks signals around thread creation, because a new thread inherits its creator's mask.
 */
#include "runtime/datafile/build_thread.h"

#include <signal.h>

namespace fleetscan::rt::datafile {

bool StartBuildThread(pthread_t& thread, void* (*start)(void*), void* argument) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const bool started = ::pthread_create(&thread, nullptr, start, argument) == 0;
  // Runs on failure too, so the caller gets its own mask back.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

}  // namespace fleetscan::rt::datafile
