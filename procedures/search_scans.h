// The kit's scans of one search: each Next scans on from a record to the
// next match, on whatever thread calls it (the search runs it off the GUI
// thread), and the totals tell how many bytes the scans of this search read
// and how long they took, on a monotonic clock. Cancel stops a running scan
// from any thread. No Qt.
#ifndef FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_
#define FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace fleetscan::procedures {

class SearchScans {
 public:
  // The file, the four strings (none empty) and the mode text, as the kit
  // takes them.
  SearchScans(std::string fileName, std::array<std::string, 4> strings, std::string modeText);
  ~SearchScans();
  SearchScans(const SearchScans&) = delete;
  SearchScans& operator=(const SearchScans&) = delete;

  // The number of the next record after `startRecord` that holds all four
  // strings; 0 when there is none, the kit cannot read the file, or the
  // scans were cancelled.
  std::uint32_t Next(std::uint32_t startRecord);
  // Ends a running Next soon and every later one at once. Any thread.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

  // Totals of the scans so far; read them between scans.
  std::uint64_t BytesRead() const { return bytes_; }
  std::chrono::nanoseconds Time() const { return time_; }

 private:
  struct Running;
  std::string fileName_;
  std::array<std::string, 4> strings_;
  std::string modeText_;
  std::atomic<bool> cancelled_{false};
  std::mutex runningLock_;
  std::shared_ptr<Running> running_;  // under runningLock_
  std::uint64_t bytes_ = 0;
  std::chrono::nanoseconds time_{0};
};

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_
