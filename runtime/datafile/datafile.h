// The file operations on a demo data file object: create, fill and finish a
// new file, open an existing one, fetch records by number. No Qt.
//
// A build never leaves a half-written file under the file's name: the new
// file is written beside it and takes the name only when FinishFile has
// made it complete on disk. The outcome of every operation is kept as
// LastStatus (LastError / LastErrorText are views of it), and the build's
// operations also return it, for a caller that goes by it at once; a
// failure names the file and the system's reason.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_DATAFILE_H_
#define FLEETSCAN_RUNTIME_DATAFILE_DATAFILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/system_calls.h"
#include "layout/layout.h"

namespace fleetscan::rt {

// The demo record DEM: four blank-padded fixed-length texts, 69 bytes.
struct DemRecord {
  char CODE[layout::kCodeWidth];
  char NAME[layout::kNameWidth];
  char NUMBER[layout::kNumberWidth];
  char PURCH[layout::kPurchWidth];
};
static_assert(sizeof(DemRecord) == layout::kRecordLength);

// Access mode of OpenFile: read and write, writing denied to other openers.
inline constexpr unsigned kReadWriteDenyWrite = 0x22;

// How a file object works; the defaults are the program's.
struct DemoFileOptions {
  // The system calls the object reads, writes, syncs and renames through;
  // null for the real ones. Not owned; must outlive the object.
  SystemCalls* system = nullptr;

  // CreateFile replaces any regular file of the name. Without it, a regular
  // file that does not begin as a demo data file does (FSDEMDAT; complete
  // or damaged) is refused and kept. Directories and other kinds of file
  // are refused either way.
  bool replaceAnyRegularFile = false;
};

// A file object for the demo data file: its own record buffer DEM, its own
// open state and its own last error.
class DemoFile {
 public:
  explicit DemoFile(std::string fileName, DemoFileOptions options = {});
  ~DemoFile();  // closes; an unfinished build is discarded
  DemoFile(const DemoFile&) = delete;
  DemoFile& operator=(const DemoFile&) = delete;

  const std::string& FileName() const;

  DemRecord DEM{};  // the record buffer

  struct State;  // the driver's own; defined where it is implemented

 private:
  std::unique_ptr<State> state_;
  friend State& StateOf(DemoFile&);
  friend const State& StateOf(const DemoFile&);
};

// Closes the file if this object has it open; harmless when it is not. Closing
// a build that FinishFile has not completed discards it: the old file stays.
void CloseFile(DemoFile& file);

// Starts a new, empty file in place of the file of that name; through a
// symbolic link, in place of the file it points to (the link stays a link).
// The old file stays whole until FinishFile. Refused, leaving nothing
// behind: a directory or another kind of file than a regular one; a regular
// file that is not a demo data file (unless replaceAnyRegularFile); a name
// longer than its folder allows; while another build of the same file runs;
// when the folder cannot take the file.
const Status& CreateFile(DemoFile& file);

// Like CreateFile, and also refused before it starts when `records` records
// cannot fit the free space (the message gives the space needed and free).
const Status& CreateFile(DemoFile& file, std::uint32_t records);

// The bytes a build takes, its data file and key, and the bytes free where
// it writes them.
struct Room {
  std::uint64_t needed = 0;
  std::uint64_t free = 0;
};

// The room a build of `records` records in place of `fileName` takes and
// the room the folder it lands in has (through links, as CreateFile follows
// them): the measure CreateFile(file, records) refuses by, for a caller
// that asks before it starts and says the sizes in its own words.
StatusOr<Room> RoomFor(const std::string& fileName, std::uint32_t records);

// Opens the file (after CreateFile: the build in progress) with the given
// access mode; kReadWriteDenyWrite is the one mode the driver offers. An
// existing file (through links) is checked: a regular file, ours by its
// header, of the size its header gives. That reads the header alone, at any
// number of records; the key beside the file is not needed, so a data file
// copied, renamed or linked without it opens. While open, SCANFILE can still read the file and
// a later CreateFile can still replace it (this object keeps reading the
// file it opened).
const Status& OpenFile(DemoFile& file, unsigned accessMode);

// Appends DEM as record N + 1 of the build in progress. Once a call of a
// build has failed, the build is discarded and its later OpenFile, AddRecord
// and FinishFile calls do nothing and keep that error, until CloseFile or
// CreateFile. The programs add their records with AddRecords; this one
// record at a time is the tests' reference for it.
const Status& AddRecord(DemoFile& file);

// A run of records for AddRecords, filled by its caller's FillRun.
struct RecordRun {
  std::uint32_t index = 0;  // 0, 1, 2 ...: the run's place among the runs of one AddRecords
  std::uint32_t first = 0;  // the number of its first record
  DemRecord* records = nullptr;
  std::size_t count = 0;  // kRunRecords, but for the last run of a call
};

// The records of a run: at most this many.
inline constexpr std::size_t kRunRecords = 8192;

// Fills every record of `run`. Called on several threads at once, each
// call for a run of its own; must not throw. What a run holds must depend
// on the run alone (its index or numbers), not on the order of the calls,
// for the same records to make the same file.
using FillRun = std::function<void(const RecordRun& run)>;

// Called on AddRecords' caller's thread after each record is added, with
// its number, in order; false stops the build.
using RecordAdded = std::function<bool(std::uint32_t number)>;

// Appends `count` records as N + 1 ... N + count, as many AddRecord calls
// would, made by `fill` in runs of kRunRecords on `threads` threads (0: one
// per core the process may run on; at most 24). The file gets the same
// bytes whatever the threads. `added` follows each record; when it returns
// false, nothing more is made and the build is discarded as by CloseFile:
// the result is then Cancelled ("<file>: the build was stopped; nothing was
// replaced") and LastStatus OK. A failure is one of AddRecord's. OK when
// every record was added.
Status AddRecords(DemoFile& file, std::uint32_t count, unsigned threads, const FillRun& fill,
                const RecordAdded& added);

// The memory AddRecords takes for its runs beyond what a build takes
// anyway, for `threads` as AddRecords takes them: a bound whatever the
// count. For the tests that hold AddRecords to its budget.
std::size_t AddRecordsMemory(unsigned threads);

// Completes the build: records and key durable on disk, then renamed into
// place. After it the file is the new one; CloseFile then closes it.
const Status& FinishFile(DemoFile& file);

// True when the last FinishFile put the new file in place, also when a
// step after that failed (LastStatus then says "... is in place, but ...");
// false after CreateFile, CloseFile and a build that failed before, which
// kept the old file. For the tests, which tell the two kinds of failure
// apart by it; the programs go by the message.
bool NewFileInPlace(const DemoFile& file);

// The descriptor of the file OpenFile opened, for a reader of its own that
// must read the very file this object checked (the command line's scan);
// -1 when none is open. It stays the object's, open until CloseFile.
int OpenDescriptor(const DemoFile& file);

// N of the open file; 0 when none is open.
std::uint32_t RecordCount(const DemoFile& file);

// Reads record `number` (1 ... N) into DEM; sets the error code otherwise.
void GetRecordByNumber(DemoFile& file, std::uint32_t number);

// The number of the record last fetched; 0 before any fetch.
std::uint32_t CurrentRecordNumber(const DemoFile& file);

// The outcome of the object's last operation.
const Status& LastStatus(const DemoFile& file);

// 0 when the object's last operation succeeded, else an errno-style code:
// LastStatus(file).code().
int LastError(const DemoFile& file);

// The last failure in words: the file's name and the system's reason.
// Empty when the last operation succeeded: LastStatus(file).message(). For
// the tests and benchmarks, beside LastError; the programs take the Status.
const std::string& LastErrorText(const DemoFile& file);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_DATAFILE_DATAFILE_H_
