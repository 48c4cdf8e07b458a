// The checks every scan makes, of a file or of a stream, in the same words:
// its arguments, and the header's slot length and data offset. Internal to
// the search kit.
#ifndef FLEETSCAN_SEARCHKIT_SCAN_CHECKS_H_
#define FLEETSCAN_SEARCHKIT_SCAN_CHECKS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "layout/geometry.h"
#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"

namespace fleetscan::searchkit {

// A failure of the file or stream `name`: the message names it, says
// `what` and, for an `error`, the system's reason.
ScanStatus ScanFailure(std::string_view name, ScanCode code, int error, std::string_view what);

// Checks `strings` (1 to 4, none over kMaxStringLength bytes, the first not
// empty) and fills `four` with them, empty ones after the first as the
// first; kNone, or kArgument saying which is wrong.
ScanStatus CheckStrings(std::string_view name, std::span<const std::string_view> strings,
                        std::string (&four)[kMaxStrings]);

// The geometry the first bytes of `name` give: `header` holds them, up to
// the layout's header size, and `size` is the bytes there are in all (a
// stream's: those it held before it ended, when fewer than a header).
// kFormat when they are short of a header or R or D is out of range.
ScanStatus CheckHeader(std::string_view name, std::uint64_t size, std::span<const unsigned char> header,
                       layout::Geometry& geometry);

// Makes `ending` the scan's `status` unless the scan has stopped already:
// the first failure or ending is the one kept. False, for the callers'
// returns.
inline bool KeepFirstEnding(ScanStatus& status, const ScanStatus& ending) {
  if (status.code == ScanCode::kNone) status = ending;
  return false;
}

// The ending of a scan that ran out of memory after it began.
inline ScanStatus NoMemoryToGoOn() { return {ScanCode::kMemory, 0, "no memory to go on with the scan"}; }

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SCAN_CHECKS_H_
