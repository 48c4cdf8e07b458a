// The C interface: a thin layer over ScanSession. Nothing thrown inside
// gets out.
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "fleetscan/searchkit.h"
#include "layout/layout.h"
#include "searchkit/scan_session.h"
#include "searchkit/scanfile.h"
#include "searchkit/search_strings.h"

using fleetscan::searchkit::ScanCode;
using fleetscan::searchkit::ScanMode;
using fleetscan::searchkit::ScanSession;

// Gives C callers an opaque handle over one ScanSession and turns its statuses and exceptions into
// integer codes. A successful fsk_scan_open hands out the handle, the next, count and record calls
// work through its session, and fsk_scan_close ends it. A call that finds no more matches asks the
// session's status why, maps that to a code and keeps a failure's text in the handle. Failures to
// open leave no handle behind, so their text lives in a per-thread string instead.
struct fsk_scan {
  fsk_scan(std::string_view fileName, std::span<const std::string_view> strings, ScanMode mode,
           std::uint32_t startRecord)
      : session(fileName, strings, mode, startRecord) {}
  ScanSession session;
  // fsk_scan_message's: the last failure of a call on this scan.
  std::string message;
};

// The header's record is the layout's, byte for byte.
namespace layout = fleetscan::layout;
// Records are filled by casting fsk_record to plain chars, so a size or offset that drifts from
// the layout must stop the build; otherwise callers would read shifted fields.
static_assert(sizeof(fsk_record) == layout::kRecordLength && FSK_RECORD_LENGTH == layout::kRecordLength);
static_assert(offsetof(fsk_record, code) == layout::kCodeOffset && FSK_CODE_WIDTH == layout::kCodeWidth);
static_assert(offsetof(fsk_record, name) == layout::kNameOffset && FSK_NAME_WIDTH == layout::kNameWidth);
static_assert(offsetof(fsk_record, number) == layout::kNumberOffset &&
              FSK_NUMBER_WIDTH == layout::kNumberWidth);
static_assert(offsetof(fsk_record, purch) == layout::kPurchOffset && FSK_PURCH_WIDTH == layout::kPurchWidth);

namespace {

// One per thread, so an open that fails on one thread does not overwrite the text another is
// reading. It must be read on the thread that made the failing call.
thread_local std::string lastOpenError;

// The kit's status as the C interface gives it: the one mapping from
// ScanCode to the FSK_* codes (0 for still scanning and for the end).
int FskCodeOf(ScanCode code) {
  // There is no default case, so a compiler can warn when a new ScanCode is left out. kMemory
  // breaks out to the final return, which also serves any value outside the enumeration.
  switch (code) {
    case ScanCode::kNone:
    case ScanCode::kEndOfFile:
      return 0;
    case ScanCode::kCancelled:
      return FSK_CANCELLED;
    case ScanCode::kArgument:
      return FSK_ERR_ARGUMENT;
    case ScanCode::kOpen:
      return FSK_ERR_OPEN;
    case ScanCode::kFormat:
      return FSK_ERR_FORMAT;
    case ScanCode::kRead:
      return FSK_ERR_READ;
    case ScanCode::kChanged:
      return FSK_ERR_CHANGED;
    case ScanCode::kMemory:
      break;
  }
  return FSK_ERR_MEMORY;
}

// Keeps `message` as the scan's last failure; returns `code`.
int Failed(fsk_scan* scan, int code, const std::string& message) {
  // Copying the text can itself run out of memory. The code still reaches the caller then, with an
  // empty message rather than that of an older failure.
  try {
    scan->message = message;
  } catch (...) {
    scan->message.clear();
  }
  return code;
}

// The code of a session that gave nothing more: 0 at the end, else its
// failure or cancel, the failure's message kept.
int StoppedCode(fsk_scan* scan) {
  const auto& status = scan->session.status();
  const int code = FskCodeOf(status.code);
  return status.failed() ? Failed(scan, code, status.message) : code;
}

// fsk_scan_next_many's batch, and with `fields` fsk_scan_next_records'.
int NextBatch(fsk_scan* scan, uint32_t* records, fsk_record* fields, size_t capacity, size_t* count) {
  // Zeroed before the arguments are checked, so a refused or throwing call also leaves a count of
  // 0.
  if (count != nullptr) *count = 0;
  if (scan == nullptr || records == nullptr || count == nullptr || capacity == 0) return FSK_ERR_ARGUMENT;
  size_t given = 0;
  try {
    // A null `fields` stays null through the cast and asks for record numbers alone. Otherwise
    // each fsk_record is one row of kRecordLength chars, which the size assertion above
    // guarantees.
    given = scan->session.NextRecords(records, reinterpret_cast<char (*)[layout::kRecordLength]>(fields), capacity);
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
  *count = given;
  // What stopped the scan waits for the next call, where it gives no match.
  return given > 0 ? 1 : StoppedCode(scan);
}

// Takes a plain C string so that no std::string is built at the call, outside the try, where
// running out of memory would throw through the C interface.
int RefuseOpen(int code, const char* message) {
  try {
    lastOpenError = message;
  } catch (...) {
    lastOpenError.clear();
  }
  return code;
}

}  // namespace

extern "C" {

int fsk_scan_open(fsk_scan** scan, const char* file_name, const char* const* strings,
                  size_t string_count, int folded, uint32_t start_record) {
  if (scan == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "no place for the scan");
  *scan = nullptr;
  if (file_name == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "no file name");
  // This bound also keeps the loop below inside `views`, which has kMaxStrings places.
  if (strings == nullptr || string_count == 0 || string_count > fleetscan::searchkit::kMaxStrings) {
    return RefuseOpen(FSK_ERR_ARGUMENT, "from 1 to 4 search strings are needed");
  }
  std::string_view views[fleetscan::searchkit::kMaxStrings];
  for (size_t i = 0; i < string_count; ++i) {
    if (strings[i] == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "a search string is null");
    // One byte past the longest string the scan takes: it refuses that.
    views[i] = std::string_view(strings[i], strnlen(strings[i], fleetscan::searchkit::kMaxStringLength + 1));
  }
  try {
    auto* opened = new fsk_scan(file_name, std::span(views, string_count),
                                folded != 0 ? ScanMode::kFolded : ScanMode::kExact, start_record);
    const auto& status = opened->session.status();
    // The constructor reports a failed open through the session's status, not by a null pointer,
    // so the object exists and must be deleted here. Its message is copied first, since the text
    // dies with the session.
    if (status.failed()) {
      const int code = FskCodeOf(status.code);
      RefuseOpen(code, status.message.c_str());
      delete opened;
      return code;
    }
    lastOpenError.clear();
    *scan = opened;
    return 0;
  } catch (...) {
    return RefuseOpen(FSK_ERR_MEMORY, "no memory for a scan");
  }
}

// The pointer is into the thread's string: the next fsk_scan_open on this thread may change or
// free the text, so a caller that needs it longer copies it.
const char* fsk_last_open_error(void) { return lastOpenError.c_str(); }

int fsk_scan_set_threads(fsk_scan* scan, unsigned threads) {
  if (scan == nullptr || !scan->session.SetThreads(threads)) return FSK_ERR_ARGUMENT;
  return 0;
}

// Returns 1 with a match in `record`, 0 at the end, or another code when the scan stopped early.
// `record` is written only when 1 is returned.
int fsk_scan_next(fsk_scan* scan, uint32_t* record) {
  if (scan == nullptr || record == nullptr) return FSK_ERR_ARGUMENT;
  try {
    if (const std::optional<std::uint32_t> next = scan->session.Next()) {
      *record = *next;
      return 1;
    }
    return StoppedCode(scan);
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
}

int fsk_scan_next_many(fsk_scan* scan, uint32_t* records, size_t capacity, size_t* count) {
  return NextBatch(scan, records, nullptr, capacity, count);
}

int fsk_scan_next_records(fsk_scan* scan, uint32_t* records, fsk_record* fields, size_t capacity,
                          size_t* count) {
  // NextBatch takes null fields to mean numbers only, so a null here has to be refused first or it
  // would pass as a valid call.
  if (fields == nullptr) {
    if (count != nullptr) *count = 0;
    return FSK_ERR_ARGUMENT;
  }
  return NextBatch(scan, records, fields, capacity, count);
}

int fsk_scan_count(fsk_scan* scan, uint64_t* count) {
  if (count != nullptr) *count = 0;
  if (scan == nullptr || count == nullptr) return FSK_ERR_ARGUMENT;
  try {
    *count = scan->session.Count();
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
  // Count gives no sign of failure itself; the status tells a full count (0) from one cut short by
  // an error or a cancel.
  return StoppedCode(scan);
}

int fsk_scan_record(fsk_scan* scan, uint32_t record, fsk_record* fields) {
  if (scan == nullptr || fields == nullptr) return FSK_ERR_ARGUMENT;
  try {
    const fleetscan::searchkit::ScanStatus read =
        scan->session.ReadRecord(record, std::span<char, layout::kRecordLength>(
                                             reinterpret_cast<char*>(fields), layout::kRecordLength));
    return read.failed() ? Failed(scan, FskCodeOf(read.code), read.message) : 0;
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
}

// The text belongs to the scan: it is valid until a later failure replaces it or the scan is
// closed. A successful call does not clear it, so the return code decides whether it applies.
const char* fsk_scan_message(const fsk_scan* scan) { return scan == nullptr ? "" : scan->message.c_str(); }

uint64_t fsk_scan_bytes_read(const fsk_scan* scan) {
  return scan == nullptr ? 0 : scan->session.bytesRead();
}

double fsk_scan_seconds(const fsk_scan* scan) { return scan == nullptr ? 0 : scan->session.seconds(); }

void fsk_scan_cancel(fsk_scan* scan) {
  if (scan != nullptr) scan->session.Cancel();
}

// Closing null does nothing, so the handle a refused open set to null may be passed here.
void fsk_scan_close(fsk_scan* scan) { delete scan; }

uint32_t fsk_scanfile(const char* file_name, const char* s1, const char* s2, const char* s3,
                      const char* s4, const char* mode_text, uint32_t start_record) {
  // The result has no room for an error code: an exception comes back as 0, and
  // fsk_last_open_error is left unchanged.
  try {
    return fleetscan::searchkit::SCANFILE(file_name, s1, s2, s3, s4, mode_text, start_record);
  } catch (...) {
    return 0;
  }
}

// The library's own version, from the version header it was built with.
#define FSK_TEXT(x) #x
// The second macro is needed because # does not expand its argument. Passing through it turns the
// version macros into their numbers first, so 1, 2 and 3 give "1.2.3" and not the macros' names.
#define FSK_VERSION_TEXT(major, minor, patch) FSK_TEXT(major) "." FSK_TEXT(minor) "." FSK_TEXT(patch)
const char* fsk_version(void) {
  return FSK_VERSION_TEXT(FSK_VERSION_MAJOR, FSK_VERSION_MINOR, FSK_VERSION_PATCH);
}

}  // extern "C"
