// ScanSession: one scan of a demo data file for records whose window holds
// every one of up to four strings, giving the matches one at a time, in
// file order, without reopening or re-reading the file.
#ifndef FLEETSCAN_SEARCHKIT_SCAN_SESSION_H_
#define FLEETSCAN_SEARCHKIT_SCAN_SESSION_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "searchkit/pending_matches.h"

namespace fleetscan::searchkit {

// Folded: bytes are equal when they differ at most in bit 0x20 (letters in
// either case, and the other pairs that bit makes). Exact: when identical.
enum class ScanMode { kExact, kFolded };

// The mode a mode text names: one beginning with "A" or "a" folds; any
// other, the empty one included, compares exactly.
constexpr ScanMode ScanModeOfText(std::string_view modeText) {
  return !modeText.empty() && (modeText[0] == 'A' || modeText[0] == 'a') ? ScanMode::kFolded
                                                                         : ScanMode::kExact;
}

// Why a session stopped; kNone while it has not.
enum class ScanCode {
  kNone,       // open, still scanning
  kEndOfFile,  // every record after the start record has been tested
  kCancelled,  // Cancel() was called
  kArgument,   // no string or more than four, an empty first string, a
               // string over 30 bytes, a file name over the path limit
  kOpen,       // the file cannot be opened, or is no regular file
  kFormat,     // not a file of the layout: header short or out of range
  kRead,       // a read failed; the system's reason is in the message
  kChanged,    // the file was replaced, truncated or resized under the scan
  kMemory,     // the session's buffers could not be had
};

struct ScanStatus {
  ScanCode code = ScanCode::kNone;
  int systemError = 0;  // errno for kOpen and kRead, else 0
  std::string message;  // one line naming the file; empty unless failed()

  // An error, as distinct from still scanning, the end, or a cancel.
  bool failed() const { return code >= ScanCode::kArgument; }
};

struct ScanOptions {
  // Threads the scan may use: 0 chooses from the cores available to the
  // process and the file's size; 1 scans on the calling thread alone.
  unsigned threads = 0;

  // The rest serve tests and benchmarks; their defaults serve everyone else.

  // The most bytes one read asks for, cut down to whole record windows and
  // at least one window; 0 for the default.
  std::size_t chunkBytes = 0;
  // Bytes the calling thread scans alone before other threads join in;
  // 0 for the default (a few megabytes).
  std::uint64_t soloBytes = 0;
  // Reads the file, with pread's contract; pread when empty. The scan's
  // threads may call it at once.
  std::function<ssize_t(int fd, void* to, std::size_t count, off_t offset)> readAt;
  // The monotonic clock behind seconds(); steady_clock when empty.
  std::function<std::chrono::steady_clock::time_point()> now;
};

class ScanSession {
 public:
  // Opens `fileName` and reads its header, for a scan of `strings` (1 to 4;
  // empty strings after the first count as string 1) in `mode`, from record
  // `startRecord` + 1 on. Never throws for a file or an argument: when the
  // session cannot scan, status() says why and Next() gives nothing.
  ScanSession(std::string_view fileName, std::span<const std::string_view> strings,
              ScanMode mode, std::uint32_t startRecord, ScanOptions options = {});

  // The same scan of the file already open as `fd`, for a caller that has
  // checked that file itself and must scan the very file it checked. The
  // session reads through a duplicate of `fd` (the caller keeps `fd`);
  // `fileName` names the file in messages and is looked up to tell that
  // the file was replaced.
  ScanSession(int fd, std::string_view fileName, std::span<const std::string_view> strings,
              ScanMode mode, std::uint32_t startRecord, ScanOptions options = {});
  ~ScanSession();

  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // The number of the next record whose window holds every string, after
  // the one the last call gave; nothing once the scan has stopped, and
  // status() then says why. The matches are exactly SCANFILE's under its
  // resume convention.
  std::optional<std::uint32_t> Next() {
    // Inline, and the optional never goes through memory: where every
    // record matches, a call a match would cost more than finding it.
    std::uint32_t record = cancelled_.load(std::memory_order_relaxed) ? 0 : pending_.Take();
    if (record == 0) record = NextRecord();
    if (record == 0) return std::nullopt;
    return record;
  }

  // Up to `capacity` next matches at once into `records`, each with its
  // field data (CODE, NAME, NUMBER, PURCH) into `fields` unless that is
  // null: the bytes the scan found it in, from the read that found it,
  // blank-padded where the file ends first; no record is read again. How
  // many; fewer than `capacity` only once the scan has stopped (status()
  // says why). A scan asked for fields before it shares the file with
  // other threads (in its first few megabytes) keeps them for every match;
  // one asked for them only later has the fields of the matches the
  // threads find read anew.
  std::size_t NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength], std::size_t capacity);

  // The number of matches Next would still give, counted a chunk or slice
  // at a time without giving them out: afterwards the scan has stopped, at
  // the end or where status() says. On a failure, the matches before it.
  std::uint64_t Count();

  // kNone while scanning; then why the scan stopped.
  const ScanStatus& status() const;

  // Bytes read from the file so far, the header included.
  std::uint64_t bytesRead() const;

  // The records of the file as opened: every one whose field data begins
  // before its end, a last one cut short included (those ReadRecord
  // reads); 0 when the session never opened it.
  std::uint64_t RecordCount() const;

  // Seconds of the monotonic clock from the start of the first Next to the
  // last moment the session read or ended.
  double seconds() const;

  // The threads the scan runs on: the option, or the automatic choice.
  unsigned threads() const;

  // The threads option anew, before the first Next; false (and no change)
  // once Next has been called.
  bool SetThreads(unsigned threads);

  // The field data of record `number` (CODE, NAME, NUMBER, PURCH, as the
  // layout has them), read through the session's own descriptor: from the
  // very file the scan reads, whatever its name has come to name since.
  // Blank-padded where the file ends before the record's end. The status
  // of this read alone (the scan goes on either way): kNone when read;
  // kArgument for a number that names no record of the file as opened;
  // kChanged when the file's size is no longer what it was; kRead; or the
  // session's own failure when it never opened the file. From the thread
  // that calls Next.
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;

  // Stops the scan: a running Next returns within one chunk, and every Next
  // from then on gives nothing with status kCancelled (unless the scan had
  // already stopped). Safe from any thread while the session exists.
  void Cancel();

 private:
  // What Next gives when pending_ has nothing, 0 for nothing.
  std::uint32_t NextRecord();

  // Set by Cancel. One flag for Next's inline part and the scan behind it:
  // once either has seen it, so has the other, and a scan whose matches in
  // hand were dropped for it can only end cancelled. Made before, and gone
  // after, the scan that reads it.
  std::atomic<bool> cancelled_{false};
  class Impl;
  std::unique_ptr<Impl> impl_;
  PendingMatches pending_;
};

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SCAN_SESSION_H_
