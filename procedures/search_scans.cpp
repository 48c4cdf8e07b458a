/*
 * Runs one search on a single scan session, made by the first Next and kept for the later calls.
 * The session takes its time from a clock that advances only while Next runs. Cancel may come from
 * another thread, so the flag is atomic and the lock guards putting the session in place.
 */
#include "procedures/search_scans.h"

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

steady_clock::time_point SearchScans::WorkingTime() const {
  // With 30 ms from finished calls and a running call 5 ms old this gives 35 ms; between calls it
  // stands still.
  return steady_clock::time_point() + worked_ + (since_ ? now_() - *since_ : steady_clock::duration(0));
}

std::uint32_t SearchScans::Next() {
  if (cancelled_) return 0;
  since_ = now_();
  if (session_ == nullptr) {
    const std::array<std::string_view, 4> strings{strings_[0], strings_[1], strings_[2], strings_[3]};
    searchkit::ScanOptions options;
    options.now = [this] { return WorkingTime(); };
    auto session = checkedFile_ ? std::make_unique<searchkit::ScanSession>(*checkedFile_, fileName_, strings,
                                                                           mode_, 0, std::move(options))
                                : std::make_unique<searchkit::ScanSession>(fileName_, strings, mode_, 0,
                                                                           std::move(options));
    // Taken only after the session is built, so a Cancel meanwhile need not wait: it finds no
    // session and just sets the flag, which is passed on below.
    std::lock_guard guard(lock_);
    session_ = std::move(session);
    if (cancelled_) session_->Cancel();  // cancelled while it opened
  }
  const std::optional<std::uint32_t> match = session_->Next();
  // Must come before the reset, which empties the start time read here.
  worked_ += now_() - *since_;
  since_.reset();
  return cancelled_ ? 0 : match.value_or(0);
}

void SearchScans::Cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
  if (session_ != nullptr) session_->Cancel();
}

std::uint64_t SearchScans::BytesRead() const { return session_ == nullptr ? 0 : session_->bytesRead(); }

std::chrono::nanoseconds SearchScans::Time() const {
  if (session_ == nullptr) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(session_->seconds()));
}

}  // namespace fleetscan::procedures
