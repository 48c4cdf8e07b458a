#include "runtime/datafile/temporary_file.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/datafile/signals.h"

namespace fleetscan::rt {
namespace datafile {
namespace {

// The list a signal handler reads: fixed slots, no allocation, states
// changed atomically. A path is written while its slot is kFilling and read
// only once it is kLive or kWaiting; a kWaiting path is not removed until
// it becomes kLive. A build whose files find no free slot is still removed
// as usual, only not from a signal handler.
enum SlotState : int { kFree, kFilling, kWaiting, kLive };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
constexpr int kSlots = 16;
Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int Register(const std::string& path, SlotState state = kLive) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].state.store(state);
      return i;
    }
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) slots[slot].state.store(kFree);
}

}  // namespace

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
  Forget();
}

void TempFile::Adopt(std::string path, UniqueFd fd) {
  Forget();
  slot_ = Register(path);
  path_ = std::move(path);
  fd_ = std::move(fd);
}

Status TempFile::RenameTo(SystemCalls& system, const std::string& target,
                          const ErrorContext& context) {
  if (system.Rename(path_.c_str(), target.c_str()) != 0) return context.Failed(errno);
  // Under its final name it is no longer the signal handler's to remove:
  // once the data file's rename is done, that name is the only copy.
  Forget();
  path_ = target;
  return Status::Ok();
}

UniqueFd TempFile::Keep() {
  Forget();
  path_.clear();
  return std::move(fd_);
}

void TempFile::Forget() {
  Unregister(slot_);
  slot_ = -1;
}

StaleFile::StaleFile(const std::string& path) : slot_(Register(path, kWaiting)) {}

StaleFile::~StaleFile() { Unregister(slot_); }

void StaleFile::Arm() {
  if (slot_ >= 0) slots[slot_].state.store(kLive);
}

}  // namespace datafile

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void RemoveBuildTemporaries() noexcept {
  const int saved = errno;
  for (datafile::Slot& slot : datafile::slots) {
    if (slot.state.load() == datafile::kLive) ::unlink(slot.path);
  }
  errno = saved;
}

namespace {

// With SA_RESETHAND the default action is back when this runs, and the
// signal raised again is delivered once the handler returns.
void RemoveBuildTemporariesAndEnd(int signal) {
  RemoveBuildTemporaries();
  ::raise(signal);
}

}  // namespace

void EndBuildsOnSignals() {
  struct sigaction action {};
  action.sa_handler = &RemoveBuildTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace fleetscan::rt
