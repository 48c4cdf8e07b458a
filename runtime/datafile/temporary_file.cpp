#include "runtime/datafile/temporary_file.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/datafile/signals.h"

namespace fleetscan::rt {
namespace datafile {
namespace {

// The list a signal handler reads: fixed slots, no allocation, states
// changed atomically. A slot's fields are written while it is kFilling and
// read only once it is kLive. A build whose files find no free slot is
// still removed as usual, only not from a signal handler.
enum SlotState : int { kFree, kFilling, kLive };
enum Fate : int { kAlways, kIfSwitched, kIfNotSwitched };
struct Slot {
  std::atomic<int> state{kFree};
  int fate = kAlways;
  char path[PATH_MAX];
  // For the fates that hang on a switch: its target and the new file's identity.
  char target[PATH_MAX];
  dev_t device = 0;
  ino_t inode = 0;
};
constexpr int kSlots = 16;
Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int Register(const std::string& path, Fate fate = kAlways, const Switch* on = nullptr) {
  if (path.size() >= PATH_MAX || (on != nullptr && on->target.size() >= PATH_MAX)) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
      Slot& slot = slots[i];
      slot.fate = fate;
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      if (on != nullptr) {
        std::memcpy(slot.target, on->target.c_str(), on->target.size() + 1);
        slot.device = on->device;
        slot.inode = on->inode;
      }
      slot.state.store(kLive);
      return i;
    }
  }
  return -1;
}

// Whether the slot's file goes now: async-signal-safe.
bool IsToGo(const Slot& slot) {
  if (slot.fate == kAlways) return true;
  struct stat st;
  const bool switched = ::lstat(slot.target, &st) == 0 && st.st_dev == slot.device &&
                        st.st_ino == slot.inode;
  return switched == (slot.fate == kIfSwitched);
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

SwitchDependentFile::SwitchDependentFile(const std::string& path, RemovedIf when, const Switch& on)
    : slot_(Register(path, when == RemovedIf::kSwitched ? kIfSwitched : kIfNotSwitched, &on)) {}

SwitchDependentFile::~SwitchDependentFile() { Unregister(slot_); }

}  // namespace datafile

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void RemoveBuildTemporaries() noexcept {
  const int saved = errno;
  for (datafile::Slot& slot : datafile::slots) {
    if (slot.state.load() == datafile::kLive && datafile::IsToGo(slot)) ::unlink(slot.path);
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
