// The threads a build starts besides the caller's: writing, starting the
// disk, making records. Internal to the driver.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_BUILD_THREAD_H_
#define FLEETSCAN_RUNTIME_DATAFILE_BUILD_THREAD_H_

#include <pthread.h>

namespace fleetscan::rt::datafile {

// Starts `start(argument)` on a new thread that takes no signal: signals
// stay with the threads that had them, so an interrupt reaches the build's
// caller. False when no thread could be made.
//
// A thread of pthread_create rather than std::thread: std::thread frees its
// start state on the new thread, and that first free gives the thread a
// malloc arena of its own, address space that outlives the build and that a
// later allocation falls back on past a memory limit.
bool StartBuildThread(pthread_t& thread, void* (*start)(void*), void* argument);

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_BUILD_THREAD_H_
