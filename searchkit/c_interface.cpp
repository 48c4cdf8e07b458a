// The C interface: a thin layer over ScanSession. Nothing thrown inside
// gets out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "fleetscan/searchkit.h"
#include "layout/layout.h"
#include "searchkit/scan_checks.h"
#include "searchkit/scan_session.h"
#include "searchkit/scanfile.h"
#include "searchkit/search_strings.h"
#include "searchkit/stream_scan.h"

using fleetscan::searchkit::ScanCode;
using fleetscan::searchkit::ScanMode;
using fleetscan::searchkit::ScanSession;
using fleetscan::searchkit::ScanStatus;
using fleetscan::searchkit::StreamScan;

// One scan: of a file (by name, or a regular file's descriptor) through a
// ScanSession, or of a pipe read once through a StreamScan. The calls below
// reach whichever it is through the few members that tell them apart.
struct fsk_scan {
  // By name.
  fsk_scan(std::string_view fileName, std::span<const std::string_view> strings, ScanMode mode,
           std::uint32_t startRecord)
      : name(fileName) {
    file.emplace(fileName, strings, mode, startRecord);
  }
  // By descriptor: `own` is the scan's duplicate, closed with it, so that
  // the caller may close its own at any time. A regular file is looked up
  // by the name of that duplicate to tell it was replaced: never, since the
  // descriptor is the file.
  fsk_scan(int own, bool regular, std::span<const std::string_view> strings, ScanMode mode,
           std::uint32_t startRecord)
      : name("/dev/fd/" + std::to_string(own)), ownFd(own) {
    if (regular) {
      file.emplace(own, name, strings, mode, startRecord);
    } else {
      stream.emplace(own, name, std::span<const unsigned char>{}, strings, mode, startRecord);
    }
  }
  ~fsk_scan() {
    file.reset();
    stream.reset();
    if (ownFd >= 0) close(ownFd);
  }

  const ScanStatus& status() const { return file ? file->status() : stream->status(); }
  std::optional<std::uint32_t> Next() {
    if (file) return file->Next();
    started = true;
    return stream->Next();
  }
  std::uint64_t Count() {
    if (file) return file->Count();
    // A stream is read serially: its matches counted one by one.
    started = true;
    std::uint64_t matches = 0;
    while (stream->Next()) ++matches;
    return matches;
  }
  // A stream is read on one thread, whatever is asked, but only before
  // its first next, as a file's.
  bool SetThreads(unsigned threads) { return file ? file->SetThreads(threads) : !started; }
  ScanStatus ReadRecord(std::uint32_t number, std::span<char, fleetscan::layout::kRecordLength> fields) const {
    return file ? file->ReadRecord(number, fields) : stream->ReadRecord(number, fields);
  }
  std::size_t NextRecords(std::uint32_t* records, char (*fields)[fleetscan::layout::kRecordLength],
                          std::size_t capacity) {
    if (file) return file->NextRecords(records, fields, capacity);
    started = true;
    return stream->NextRecords(records, fields, capacity);
  }
  std::uint64_t RecordCount() const { return file ? file->RecordCount() : stream->RecordCount(); }
  std::uint64_t bytesRead() const { return file ? file->bytesRead() : stream->bytesRead(); }
  double seconds() const { return file ? file->seconds() : stream->seconds(); }
  void Cancel() { file ? file->Cancel() : stream->Cancel(); }

  std::string name;  // in messages
  int ownFd = -1;
  std::optional<ScanSession> file;
  std::optional<StreamScan> stream;
  bool started = false;  // a stream's next or count has been called
  // fsk_scan_message's: the last failure of a call on this scan.
  std::string message;
};

// The header's record is the layout's, byte for byte.
namespace layout = fleetscan::layout;
static_assert(sizeof(fsk_record) == layout::kRecordLength && FSK_RECORD_LENGTH == layout::kRecordLength);
static_assert(offsetof(fsk_record, code) == layout::kCodeOffset && FSK_CODE_WIDTH == layout::kCodeWidth);
static_assert(offsetof(fsk_record, name) == layout::kNameOffset && FSK_NAME_WIDTH == layout::kNameWidth);
static_assert(offsetof(fsk_record, number) == layout::kNumberOffset &&
              FSK_NUMBER_WIDTH == layout::kNumberWidth);
static_assert(offsetof(fsk_record, purch) == layout::kPurchOffset && FSK_PURCH_WIDTH == layout::kPurchWidth);

namespace {

thread_local std::string lastOpenError;

// The kit's status as the C interface gives it: the one mapping from
// ScanCode to the FSK_* codes (0 for still scanning and for the end).
int FskCodeOf(ScanCode code) {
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
  try {
    scan->message = message;
  } catch (...) {
    scan->message.clear();
  }
  return code;
}

// The code of a scan that gave nothing more: 0 at the end, else its
// failure or cancel, with its message kept.
int StoppedCode(fsk_scan* scan) {
  const ScanStatus& status = scan->status();
  const int code = FskCodeOf(status.code);
  if (status.code == ScanCode::kCancelled) {
    return Failed(scan, code, fleetscan::searchkit::ScanFailure(scan->name, status.code, 0, "the scan was cancelled")
                                  .message);
  }
  return status.failed() ? Failed(scan, code, status.message) : code;
}

// fsk_scan_next_many's batch, and with `fields` fsk_scan_next_records'.
int NextBatch(fsk_scan* scan, uint32_t* records, fsk_record* fields, size_t capacity, size_t* count) {
  if (count != nullptr) *count = 0;
  if (scan == nullptr || records == nullptr || count == nullptr || capacity == 0) return FSK_ERR_ARGUMENT;
  size_t given = 0;
  try {
    given = scan->NextRecords(records, reinterpret_cast<char (*)[layout::kRecordLength]>(fields), capacity);
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
  *count = given;
  // What stopped the scan waits for the next call, where it gives no match.
  return given > 0 ? 1 : StoppedCode(scan);
}

int RefuseOpen(int code, const char* message) {
  try {
    lastOpenError = message;
  } catch (...) {
    lastOpenError.clear();
  }
  return code;
}

// The strings of an open, checked, as views; 0, or the open's refusal.
int ViewStrings(const char* const* strings, size_t string_count,
                std::string_view (&views)[fleetscan::searchkit::kMaxStrings]) {
  if (strings == nullptr || string_count == 0 || string_count > fleetscan::searchkit::kMaxStrings) {
    return RefuseOpen(FSK_ERR_ARGUMENT, "from 1 to 4 search strings are needed");
  }
  for (size_t i = 0; i < string_count; ++i) {
    if (strings[i] == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "a search string is null");
    // One byte past the longest string the scan takes: it refuses that.
    views[i] = std::string_view(strings[i], strnlen(strings[i], fleetscan::searchkit::kMaxStringLength + 1));
  }
  return 0;
}

// Gives `opened` to the caller, or refuses it for its failure.
int FinishOpen(fsk_scan** scan, fsk_scan* opened) {
  const ScanStatus& status = opened->status();
  if (status.failed()) {
    const int code = FskCodeOf(status.code);
    RefuseOpen(code, status.message.c_str());
    delete opened;
    return code;
  }
  lastOpenError.clear();
  *scan = opened;
  return 0;
}

ScanMode ModeOf(int folded) { return folded != 0 ? ScanMode::kFolded : ScanMode::kExact; }

}  // namespace

extern "C" {

int fsk_scan_open(fsk_scan** scan, const char* file_name, const char* const* strings,
                  size_t string_count, int folded, uint32_t start_record) {
  if (scan == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "no place for the scan");
  *scan = nullptr;
  if (file_name == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "no file name");
  std::string_view views[fleetscan::searchkit::kMaxStrings];
  if (const int refused = ViewStrings(strings, string_count, views); refused != 0) return refused;
  try {
    return FinishOpen(scan, new fsk_scan(file_name, std::span(views, string_count), ModeOf(folded), start_record));
  } catch (...) {
    return RefuseOpen(FSK_ERR_MEMORY, "no memory for a scan");
  }
}

int fsk_scan_open_fd(fsk_scan** scan, int fd, const char* const* strings, size_t string_count, int folded,
                     uint32_t start_record) {
  if (scan == nullptr) return RefuseOpen(FSK_ERR_ARGUMENT, "no place for the scan");
  *scan = nullptr;
  std::string_view views[fleetscan::searchkit::kMaxStrings];
  if (const int refused = ViewStrings(strings, string_count, views); refused != 0) return refused;
  const std::string name = "descriptor " + std::to_string(fd);
  struct stat s;
  if (fd < 0 || fstat(fd, &s) != 0) {
    return RefuseOpen(FSK_ERR_OPEN, (name + ": " + std::strerror(fd < 0 ? EBADF : errno)).c_str());
  }
  const bool regular = S_ISREG(s.st_mode);
  if (!regular && !S_ISFIFO(s.st_mode) && !S_ISSOCK(s.st_mode)) {
    return RefuseOpen(FSK_ERR_OPEN, (name + ": not a regular file or a pipe").c_str());
  }
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return RefuseOpen(FSK_ERR_OPEN, (name + ": " + std::strerror(errno)).c_str());
  try {
    return FinishOpen(scan, new fsk_scan(own, regular, std::span(views, string_count), ModeOf(folded), start_record));
  } catch (...) {
    close(own);
    return RefuseOpen(FSK_ERR_MEMORY, "no memory for a scan");
  }
}

const char* fsk_last_open_error(void) { return lastOpenError.c_str(); }

int fsk_scan_set_threads(fsk_scan* scan, unsigned threads) {
  if (scan == nullptr || !scan->SetThreads(threads)) return FSK_ERR_ARGUMENT;
  return 0;
}

int fsk_scan_next(fsk_scan* scan, uint32_t* record) {
  if (scan == nullptr || record == nullptr) return FSK_ERR_ARGUMENT;
  try {
    if (const std::optional<std::uint32_t> next = scan->Next()) {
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
    *count = scan->Count();
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
  return StoppedCode(scan);
}

int fsk_scan_record(fsk_scan* scan, uint32_t record, fsk_record* fields) {
  if (scan == nullptr || fields == nullptr) return FSK_ERR_ARGUMENT;
  try {
    const fleetscan::searchkit::ScanStatus read =
        scan->ReadRecord(record, std::span<char, layout::kRecordLength>(
                                             reinterpret_cast<char*>(fields), layout::kRecordLength));
    return read.failed() ? Failed(scan, FskCodeOf(read.code), read.message) : 0;
  } catch (...) {
    return FSK_ERR_MEMORY;
  }
}

const char* fsk_scan_message(const fsk_scan* scan) { return scan == nullptr ? "" : scan->message.c_str(); }

uint64_t fsk_scan_bytes_read(const fsk_scan* scan) {
  return scan == nullptr ? 0 : scan->bytesRead();
}

double fsk_scan_seconds(const fsk_scan* scan) { return scan == nullptr ? 0 : scan->seconds(); }

void fsk_scan_cancel(fsk_scan* scan) {
  if (scan != nullptr) scan->Cancel();
}

void fsk_scan_close(fsk_scan* scan) { delete scan; }

uint32_t fsk_scan_record_count(const fsk_scan* scan) {
  if (scan == nullptr) return 0;
  return static_cast<uint32_t>(std::min<std::uint64_t>(scan->RecordCount(), UINT32_MAX));
}

const char* fsk_strerror(int code) {
  switch (code) {
    case 1:
      return "a matching record was found";
    case 0:
      return "success, or the end of the scan";
    case FSK_CANCELLED:
      return "the scan was cancelled";
    case FSK_ERR_ARGUMENT:
      return "invalid argument";
    case FSK_ERR_OPEN:
      return "cannot open the file, or not a file that can be scanned";
    case FSK_ERR_FORMAT:
      return "not a demo data file, or its header is out of range";
    case FSK_ERR_READ:
      return "read error";
    case FSK_ERR_CHANGED:
      return "the file changed under the scan";
    case FSK_ERR_MEMORY:
      return "not enough memory";
    default:
      return "unknown code";
  }
}

uint32_t fsk_scanfile(const char* file_name, const char* s1, const char* s2, const char* s3,
                      const char* s4, const char* mode_text, uint32_t start_record) {
  try {
    return fleetscan::searchkit::SCANFILE(file_name, s1, s2, s3, s4, mode_text, start_record);
  } catch (...) {
    return 0;
  }
}

// The library's own version, from the version header it was built with.
const char* fsk_version(void) { return FSK_VERSION; }

}  // extern "C"
