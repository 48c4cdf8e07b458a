#include "procedures/search.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "procedures/result_entry.h"
#include "procedures/scan_figures.h"
#include "procedures/search_scans.h"
#include "runtime/datafile/datafile.h"
#include "runtime/gui/runtime.h"
#include "runtime/core/queue.h"
#include "runtime/core/texts.h"
#include "searchkit/search_strings.h"
#include "windows/catalog.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::procedures {

using namespace rt;

namespace {

namespace results = windows::search_results;
namespace parameters = windows::search_parameters;

// A search string and its terminating zero.
constexpr std::size_t kSearchStringCapacity = searchkit::kMaxStringLength + 1;
constexpr std::uint8_t kFirstBatch = 9;

constexpr std::string_view kNoDemoFileMessage =
    "You have to create a DemoFile first (Choose Create)";
constexpr std::string_view kNoSearchStringMessage =
    "You must enter at least one Search parameter";
// Beside the gauge and " Next &Item ", which say the same to those who
// know them: nothing found, or nothing more.
constexpr std::string_view kNothingFoundText = "No records found";
constexpr std::string_view kNoMoreText = "No more records";

// The search's own file object. It outlives every call: the file stays open
// from one search to the next, which closes and reopens it.
DemoFile& SearchFile() {
  static DemoFile file("DEMOFILE.DAT");
  return file;
}

// The variables of one call, fresh (empty, zero) at its start.
struct Search {
  Queue<ResultEntry> resultsQueue;
  std::int32_t foundCount = 0;
  char searchString1[kSearchStringCapacity] = {};
  char searchString2[kSearchStringCapacity] = {};
  char searchString3[kSearchStringCapacity] = {};
  char searchString4[kSearchStringCapacity] = {};
  char fileName[65] = {};
  char modeText[6] = {};
  std::uint32_t recordCount = 0;
  std::uint8_t batchSize = 0;
  std::uint8_t noMoreMatches = 0;
  std::uint8_t cancelled = 0;
  WindowHandle resultsWindow = 0;
  WindowHandle parametersWindow = 0;
  // The kit's scans, made once the strings are final.
  std::unique_ptr<SearchScans> scans;
};

bool IsEmpty(const char* searchString) {
  return CompareStrings(searchString, ZStringLength(searchString), "", 0) == 0;
}

// Runs the parameters window until a valid "&OK", "&Cancel" or the loop's
// end by the runtime; true unless cancelled. A close of the whole program
// (the frame's close box, the Quit keys) ends the loop too, but then
// nothing is scanned: the program ends at once, as after "&Cancel".
bool EnterSearchParameters(Search& s) {
  OpenWindow(s.parametersWindow);
  s.cancelled = 0;
  BeginEventLoop();
  for (;;) {
    int loopAction = kLoopNormal;
    if (CurrentControl() == parameters::kOkButton && CurrentEvent() == kEventAccepted) {
      if (!IsEmpty(s.searchString1)) {
        loopAction = kLoopLeave;
      } else {
        ShowMessage(kNoSearchStringMessage, "", kIconAsterisk);
        SelectControl(parameters::kString1Entry);
        loopAction = kLoopHandled;
      }
    } else if (CurrentControl() == parameters::kCancelButton && CurrentEvent() == kEventAccepted) {
      s.cancelled = 1;
      loopAction = kLoopLeave;
    }
    if (NextEvent(loopAction) != 0) break;
  }
  CloseWindow(s.parametersWindow);
  return s.cancelled == 0 && !ProgramClosing();
}

void PrepareSearch(Search& s) {
  // The engine wants all four strings: an empty one repeats string 1 and so
  // adds no condition.
  for (char* searchString : {s.searchString2, s.searchString3, s.searchString4}) {
    if (IsEmpty(searchString)) {
      AssignZString(searchString, kSearchStringCapacity, s.searchString1);
    }
  }
  s.recordCount = RecordCount(SearchFile());
  AssignZString(s.fileName, sizeof s.fileName, "DEMOFILE.DAT");
  AssignZString(s.modeText, sizeof s.modeText, "All");
  s.batchSize = kFirstBatch;
  // The scans read the very file opened and checked above, whose records
  // the results show.
  s.scans = std::make_unique<SearchScans>(
      s.fileName, std::array<std::string, 4>{s.searchString1, s.searchString2, s.searchString3, s.searchString4},
      s.modeText, OpenDescriptor(SearchFile()));
}

// How much of the file the scans have read, in percent, for the file's
// strip.
double PercentRead(const Search& s, std::uint64_t bytes) {
  const std::uint64_t size = s.scans->FileSize();
  return size == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(size) * 100.0;
}

// A long scan shows how far it has come: the bytes read so far and the
// rate on the figures line, and the part read on the file's strip.
void ShowScanProgress(const Search& s) {
  const std::uint64_t bytes = s.scans->BytesReadSoFar();
  SetControlText(results::kFiguresLine, ProgressLine(bytes, s.scans->TimeSoFar()));
  SetControlProperty(results::kFileStrip, "READ", PercentRead(s, bytes));
}

// Scans on from the last match, off the GUI thread: the window repaints
// meanwhile, and "  E&xit  " or a close stops the scan, after which nothing
// more is scanned (nullopt) and the results loop ends at its next pass. The
// gauge is set before the match is fetched, so it shows where the previous
// match lay; a file without records leaves it to the results loop, which
// shows 100 once the scan ran out.
std::optional<std::uint32_t> ScanOn(Search& s) {
  std::uint32_t r = 0;
  RunOffThread([&] { r = s.scans->Next(); }, results::kExitButton, [&] { s.scans->Cancel(); },
               [&] { ShowScanProgress(s); });
  SetControlProperty(results::kFileStrip, "READ", PercentRead(s, s.scans->BytesRead()));
  if (s.scans->Cancelled()) return std::nullopt;
  if (s.recordCount != 0) {
    SetControlProperty(results::kGauge, "VALUE",
                       static_cast<double>(CurrentRecordNumber(SearchFile())) / s.recordCount * 100.0);
  }
  return r;
}

// Fetches record r and lists it; false when the fetch failed, then nothing
// is listed.
bool FetchAndList(Search& s, std::uint32_t r) {
  DemoFile& file = SearchFile();
  GetRecordByNumber(file, r);
  if (LastError(file) != 0) return false;
  const DemRecord& record = file.DEM;
  ResultEntry& entry = s.resultsQueue.buffer;
  AssignString(entry.code, sizeof entry.code, record.CODE, sizeof record.CODE);
  AssignString(entry.name, sizeof entry.name, record.NAME, sizeof record.NAME);
  AssignString(entry.number, sizeof entry.number, record.NUMBER, sizeof record.NUMBER);
  AssignString(entry.purch, sizeof entry.purch, record.PURCH, sizeof record.PURCH);
  entry.recordNumber = CurrentRecordNumber(file);
  QueueAdd(s.resultsQueue);
  s.foundCount = static_cast<std::int32_t>(QueueCount(s.resultsQueue));
  // A tick on the file's strip, in the middle of the record's place.
  if (s.recordCount != 0) {
    SetControlProperty(results::kFileStrip, "MARK", (entry.recordNumber - 0.5) / s.recordCount * 100.0);
  }
  return true;
}

// What the scans of this search read and how long the kit worked on them,
// and whether the user stopped one: they are cancelled only then.
std::string Figures(const Search& s) {
  return FiguresLine(s.scans->BytesRead(), s.scans->Time(), s.scans->Cancelled());
}

// The figures on the results window.
void ShowFigures(const Search& s) { SetControlText(results::kFiguresLine, Figures(s)); }

void ListFirstBatch(Search& s) {
  for (;;) {
    const std::optional<std::uint32_t> scanned = ScanOn(s);
    if (!scanned) break;
    const std::uint32_t r = *scanned;
    if (r == 0) {
      s.noMoreMatches = 1;
      break;
    }
    if (!FetchAndList(s, r)) continue;  // skipped; the scan goes on after it
    if (s.foundCount == s.batchSize) break;
  }
  SelectControl(results::kResultsList, static_cast<std::uint32_t>(s.foundCount));
  Redisplay(0);
  ShowFigures(s);
}

// Once the matches have run out, " Next &Item " is disabled and the gauge
// full, and the words say whether anything was found at all.
void ShowMatchesRunOut(const Search& s) {
  if (s.noMoreMatches == 1) {
    DisableControl(results::kNextItemButton);
    SetControlProperty(results::kGauge, "VALUE", 100);
    SetControlText(results::kOutcomeLine, s.foundCount == 0 ? kNothingFoundText : kNoMoreText);
  }
}

// " Next &Item ": at most one more entry. Returns the loop action.
int ListNextItem(Search& s) {
  const std::optional<std::uint32_t> scanned = ScanOn(s);
  if (!scanned) return kLoopNormal;  // stopped: the loop ends at its next pass
  ShowFigures(s);
  const std::uint32_t r = *scanned;
  if (r == 0) {
    // Shown at once, not with the next event: no event may come before the
    // next press, and a press then would scan again from the first record.
    s.noMoreMatches = 1;
    ShowMatchesRunOut(s);
    return kLoopHandled;
  }
  if (FetchAndList(s, r)) {
    Redisplay(0);
    SelectControl(results::kResultsList, static_cast<std::uint32_t>(s.foundCount));
  }
  return kLoopNormal;
}

void ShowResults(Search& s) {
  BeginEventLoop();
  for (;;) {
    int loopAction = kLoopNormal;
    ShowMatchesRunOut(s);
    switch (AcceptedControl()) {
      case results::kNextItemButton: loopAction = ListNextItem(s); break;
      case results::kExitButton: loopAction = kLoopLeave; break;
      default: break;
    }
    if (NextEvent(loopAction) != 0) break;
  }
}

}  // namespace

void VESKO() {
  Search s;
  DemoFile& DEMOFILE = SearchFile();

  BindWindow(kBindWindow, s.resultsWindow, windows::kModuleId, results::kId,
             {QueueRef(s.resultsQueue), LongRef(s.foundCount)});
  BindWindow(kBindWindow, s.parametersWindow, windows::kModuleId, parameters::kId,
             {ZTextRef(s.searchString1, kSearchStringCapacity),
              ZTextRef(s.searchString2, kSearchStringCapacity),
              ZTextRef(s.searchString3, kSearchStringCapacity),
              ZTextRef(s.searchString4, kSearchStringCapacity)});
  OpenWindow(s.resultsWindow);
  // An earlier call left the file open; a damaged file is refused by the
  // open and counts as missing, so it is never scanned half-read.
  CloseFile(DEMOFILE);
  OpenFile(DEMOFILE, kReadWriteDenyWrite);
  if (LastError(DEMOFILE) != 0) {
    ShowMessage(kNoDemoFileMessage, "", kIconAsterisk);
  } else if (EnterSearchParameters(s)) {
    PrepareSearch(s);
    ListFirstBatch(s);
    ShowResults(s);
  }
  ReleaseWindow(s.parametersWindow);
  ReleaseWindow(s.resultsWindow);
  QueueFree(s.resultsQueue);
  // The frame keeps the last search's figures in its status bar.
  if (s.scans != nullptr) ShowFrameStatus(Figures(s));
}

}  // namespace fleetscan::procedures
