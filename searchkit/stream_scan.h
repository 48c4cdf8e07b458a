// StreamScan: the scan of a stream of a demo data file (a pipe, standard
// input), read once from front to back: the same matches as a ScanSession
// of the same bytes, found by the same serial core, without pread and
// without a size known before the end. A match is given as soon as the
// bytes of its window (and the few after it a string may run into) have
// come, not after a whole chunk.
#ifndef FLEETSCAN_SEARCHKIT_STREAM_SCAN_H_
#define FLEETSCAN_SEARCHKIT_STREAM_SCAN_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "layout/layout.h"
#include "searchkit/scan_session.h"

namespace fleetscan::searchkit {

struct StreamOptions {
  // The bytes the stream should hold, where the caller knows them (from its
  // own header): no byte past them is scanned, and the scan reads at most
  // one byte beyond them, to tell extended(). Unset: to the stream's end.
  std::optional<std::uint64_t> size;

  // The rest serve tests and benchmarks; their defaults serve everyone else.

  // The most bytes one read of the scan asks for, cut down to whole record
  // windows and at least one window; 0 for the default.
  std::size_t chunkBytes = 0;
  // Reads the stream, with read's contract; read when empty.
  std::function<ssize_t(int fd, void* to, std::size_t count)> read;
  // The monotonic clock behind seconds(); steady_clock when empty.
  std::function<std::chrono::steady_clock::time_point()> now;
};

class StreamScan {
 public:
  // A scan of `strings` (1 to 4; empty strings after the first count as
  // string 1) in `mode`, from record `startRecord` + 1 on, of the stream
  // open as `fd` from where it stands. `consumed` holds the bytes the
  // caller has already taken from the stream's start (to check its own
  // header, say; none is fine): they count as the stream's first bytes.
  // `name` names the stream in messages. Reads nothing before the first
  // Next; never throws for a stream or an argument: when the scan cannot
  // go on, status() says why and Next() gives nothing. The caller keeps
  // `fd`.
  StreamScan(int fd, std::string_view name, std::span<const unsigned char> consumed,
             std::span<const std::string_view> strings, ScanMode mode, std::uint32_t startRecord,
             StreamOptions options = {});
  ~StreamScan();

  StreamScan(const StreamScan&) = delete;
  StreamScan& operator=(const StreamScan&) = delete;

  // The number of the next record whose window holds every string, after
  // the one the last call gave; nothing once the scan has stopped, and
  // status() then says why: kEndOfFile at the stream's end (or at
  // options.size), kFormat for a header out of range ("not a demo data
  // file: ..." in a ScanSession's words), kRead, kCancelled, kArgument,
  // kMemory.
  std::optional<std::uint32_t> Next();

  // Up to `capacity` next matches into `records`, each with its field
  // data into `fields` unless that is null, as ScanSession's; but once one
  // is given, only those in hand: none waits for more of the stream. How
  // many; none once the scan has stopped.
  std::size_t NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength], std::size_t capacity);

  // kNone while scanning; then why the scan stopped.
  const ScanStatus& status() const;

  // Bytes of the stream read so far, `consumed` included.
  std::uint64_t bytesRead() const;

  // At the end: the stream went on past options.size.
  bool extended() const;

  // Seconds of the monotonic clock from the start of the first Next to the
  // last moment the scan read or ended.
  double seconds() const;

  // A stream is read on one thread.
  unsigned threads() const { return 1; }

  // The field data of record `number` (CODE, NAME, NUMBER, PURCH), which
  // must be the record the last Next gave: a stream read once keeps that
  // one until the next Next. Blank-padded where the stream ends before the
  // record's end. kNone when given; kArgument for any other number.
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, layout::kRecordLength> fields) const;

  // Stops the scan: a running Next returns once its read returns, and
  // every Next from then on gives nothing with status kCancelled (unless
  // the scan had already stopped). Safe from any thread.
  void Cancel();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_STREAM_SCAN_H_
