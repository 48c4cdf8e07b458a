// The kit's scans of one search: each Next gives the next match in file
// order, on whatever thread calls it (the search runs it off the GUI
// thread), and the totals tell how many bytes the scans of this search read
// and how long the kit worked on them, the time between the scans (while
// the window waits for the user) not counted. Cancel stops a running scan
// from any thread. No Qt.
#ifndef FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_
#define FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "searchkit/scan_session.h"

namespace fleetscan::procedures {

class SearchScans {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The file, the four strings (none empty) and the mode text, as SCANFILE
  // takes them: a mode text beginning with "A" or "a" compares folded.
  // With `checkedFile`, a descriptor open on the file that the caller has
  // checked and reads its records from, the scans read that very file
  // (the descriptor must stay open while they run); else they open the name.
  // `now` is the monotonic clock the working time is read from
  // (steady_clock when empty).
  SearchScans(std::string fileName, std::array<std::string, 4> strings, std::string modeText,
              std::optional<int> checkedFile = std::nullopt, Clock now = {});
  ~SearchScans();
  SearchScans(const SearchScans&) = delete;
  SearchScans& operator=(const SearchScans&) = delete;

  // The number of the next record after the last match that holds all four
  // strings, as SCANFILE gives it from the last match on; 0 when there is
  // none, the kit cannot read the file, or the scans were cancelled. The
  // file is opened at the first call.
  std::uint32_t Next();
  // Ends a running Next soon and every later one at once. Any thread.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

  // Totals of the scans so far, read between scans: the bytes the kit read
  // and the seconds the kit reports for its scans, on a clock that runs
  // only inside Next.
  std::uint64_t BytesRead() const;
  std::chrono::nanoseconds Time() const;

 private:
  std::string fileName_;
  std::array<std::string, 4> strings_;
  searchkit::ScanMode mode_;
  std::optional<int> checkedFile_;
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;  // guards session_ against Cancel from another thread
  std::unique_ptr<searchkit::ScanSession> session_;

  // The kit's clock, stopped between the calls of Next: the session then
  // counts its working time alone. Read by the session on the thread that
  // calls Next only.
  std::chrono::steady_clock::time_point WorkingTime() const;
  Clock now_;
  std::chrono::steady_clock::duration worked_{0};              // by the calls that have returned
  std::optional<std::chrono::steady_clock::time_point> since_;  // the running call's start
};

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_
