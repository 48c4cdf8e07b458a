/*
 * Runs one search's scans over a single kit session that the first Next opens and later calls
 * carry on from. Next may run on one thread while another calls Cancel or asks for the progress
 * figures, so two locks are kept apart: lock_ covers publishing the session, clockLock_ covers the
 * working time. Neither is held while the session scans, which lets a cancel get through and lets
 * the session read its clock.
 */
#include "procedures/search_scans.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace fleetscan::procedures {

using std::chrono::steady_clock;

SearchScans::SearchScans(std::string fileName, std::array<std::string, 4> strings, std::string modeText,
                         std::optional<int> checkedFile, Clock now)
    : fileName_(std::move(fileName)),
      strings_(std::move(strings)),
      mode_(searchkit::ScanModeOfText(modeText)),
      checkedFile_(checkedFile),
      now_(now ? std::move(now) : Clock(&steady_clock::now)) {}

SearchScans::~SearchScans() = default;

namespace {

// The size of the file open as `fd`, or 0.
std::uint64_t SizeOf(int fd) {
  struct stat s;
  return fstat(fd, &s) == 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
}

// The size of the file of that name, or 0.
std::uint64_t SizeOf(const std::string& name) {
  struct stat s;
  return stat(name.c_str(), &s) == 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
}

}  // namespace

// With one finished call of 30 ms and a second one begun 10 ms ago, this gives 40 ms past the
// epoch, however long the pause between them was. It takes clockLock_ itself, so a caller must not
// hold that lock.
steady_clock::time_point SearchScans::WorkingTime() const {
  std::lock_guard guard(clockLock_);
  return steady_clock::time_point() + worked_ + (since_ ? now_() - *since_ : steady_clock::duration(0));
}

std::uint32_t SearchScans::Next() {
  if (cancelled_) return 0;
  {
    std::lock_guard guard(clockLock_);
    since_ = now_();
  }
  if (session_ == nullptr) {
    // Set before the session is published, because the byte totals are capped at this size and
    // would read 0 without it.
    fileSize_ = checkedFile_ ? SizeOf(*checkedFile_) : SizeOf(fileName_);
    const std::array<std::string_view, 4> strings{strings_[0], strings_[1], strings_[2], strings_[3]};
    searchkit::ScanOptions options;
    options.now = [this] { return WorkingTime(); };
    auto session = checkedFile_ ? std::make_unique<searchkit::ScanSession>(*checkedFile_, fileName_, strings,
                                                                           mode_, 0, std::move(options))
                                : std::make_unique<searchkit::ScanSession>(fileName_, strings, mode_, 0,
                                                                           std::move(options));
    std::lock_guard guard(lock_);
    session_ = std::move(session);
    // A Cancel that came before the session was published found none to stop and left only the
    // flag.
    if (cancelled_) session_->Cancel();  // cancelled while it opened
  }
  const std::optional<std::uint32_t> match = session_->Next();
  {
    std::lock_guard guard(clockLock_);
    // Adding the call's time and clearing its start under one lock keeps a concurrent reader from
    // counting the call twice or missing it.
    worked_ += now_() - *since_;
    since_.reset();
  }
  // A match found just as the cancel came is dropped.
  return cancelled_ ? 0 : match.value_or(0);
}

void SearchScans::Cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
  if (session_ != nullptr) session_->Cancel();
}

std::uint64_t SearchScans::BytesRead() const {
  // A scan that reached the end has been over the whole file, the few
  // bytes between the header and the first record included.
  std::lock_guard guard(lock_);
  if (session_ == nullptr) return 0;
  if (session_->status().code == searchkit::ScanCode::kEndOfFile) return fileSize_.load();
  return std::min(session_->bytesRead(), fileSize_.load());
}

std::uint64_t SearchScans::BytesReadSoFar() const {
  std::lock_guard guard(lock_);
  return session_ == nullptr ? 0 : std::min(session_->bytesRead(), fileSize_.load());
}

std::chrono::nanoseconds SearchScans::TimeSoFar() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(WorkingTime() - steady_clock::time_point());
}

std::chrono::nanoseconds SearchScans::Time() const {
  if (session_ == nullptr) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(session_->seconds()));
}

}  // namespace fleetscan::procedures
