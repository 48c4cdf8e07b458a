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

  // Totals of the scans so far, read between scans: the bytes of the file
  // the kit has gone over, never more than the file holds (the kit reads
  // again the few bytes where two of its reads meet) and all of it once a
  // scan has reached the end, and the seconds the kit
  // reports for its scans, on a clock that runs only inside Next.
  std::uint64_t BytesRead() const;
  std::chrono::nanoseconds Time() const;
  // The same two while a Next runs, from any thread: the bytes read so far
  // and the working time up to now.
  std::uint64_t BytesReadSoFar() const;
  std::chrono::nanoseconds TimeSoFar() const;
  // The size of the file the scans read; 0 until the first Next has opened
  // it, or when it cannot be read.
  std::uint64_t FileSize() const { return fileSize_.load(); }

 private:
  std::string fileName_;
  std::array<std::string, 4> strings_;
  searchkit::ScanMode mode_;
  std::optional<int> checkedFile_;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex lock_;  // guards session_ against Cancel and the figures from another thread
  std::unique_ptr<searchkit::ScanSession> session_;
  std::atomic<std::uint64_t> fileSize_{0};

  // The kit's clock, stopped between the calls of Next: the session then
  // counts its working time alone. Read by the session on the thread that
  // calls Next, and for the figures so far.
  std::chrono::steady_clock::time_point WorkingTime() const;
  Clock now_;
  mutable std::mutex clockLock_;  // guards the two below, never held while the kit works
  std::chrono::steady_clock::duration worked_{0};              // by the calls that have returned
  std::optional<std::chrono::steady_clock::time_point> since_;  // the running call's start
};

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SEARCH_SCANS_H_
