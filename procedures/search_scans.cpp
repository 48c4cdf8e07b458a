#include "procedures/search_scans.h"

#include <string_view>

namespace fleetscan::procedures {
SearchScans::SearchScans(std::string fileName, std::array<std::string, 4> strings, std::string modeText,
                         std::optional<int> checkedFile)
    : fileName_(std::move(fileName)),
      strings_(std::move(strings)),
      mode_(searchkit::ScanModeOfText(modeText)),
      checkedFile_(checkedFile) {}

SearchScans::~SearchScans() = default;

std::uint32_t SearchScans::Next() {
  if (cancelled_) return 0;
  const auto began = std::chrono::steady_clock::now();
  if (session_ == nullptr) {
    const std::array<std::string_view, 4> strings{strings_[0], strings_[1], strings_[2], strings_[3]};
    auto session = checkedFile_
                       ? std::make_unique<searchkit::ScanSession>(*checkedFile_, fileName_, strings, mode_, 0)
                       : std::make_unique<searchkit::ScanSession>(fileName_, strings, mode_, 0);
    std::lock_guard guard(lock_);
    session_ = std::move(session);
    if (cancelled_) session_->Cancel();  // cancelled while it opened
  }
  const std::optional<std::uint32_t> match = session_->Next();
  time_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
  return cancelled_ ? 0 : match.value_or(0);
}

void SearchScans::Cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
  if (session_ != nullptr) session_->Cancel();
}

std::uint64_t SearchScans::BytesRead() const { return session_ == nullptr ? 0 : session_->bytesRead(); }

}  // namespace fleetscan::procedures
