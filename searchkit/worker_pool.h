// The process's pool of scan threads: started on first use, grown to the
// most any scan has asked for, kept alive between scans, asleep and holding
// no buffer once no scan is open. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_WORKER_POOL_H_
#define FLEETSCAN_SEARCHKIT_WORKER_POOL_H_

#include <cstddef>
#include <functional>

namespace fleetscan::searchkit {

// Runs `job` on one of at least `threads` pool threads, soon. Returns false
// when no thread could be started (the caller then does the work itself).
bool RunOnPool(std::function<void()> job, unsigned threads);

// A buffer of at least `size` bytes that belongs to the calling thread:
// pool threads keep theirs from one job to the next while a scan is open.
// nullptr when no memory could be had.
unsigned char* ThreadBuffer(std::size_t size);

// A scan session was made / has ended and no pool job runs for it any more.
// Once none is open, the pool's idle threads let go of their buffers.
void ScanOpened();
void ScanClosed();

// The pool threads' buffers held now, for tests.
unsigned PoolBuffersHeld();

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_WORKER_POOL_H_
