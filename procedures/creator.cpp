#include "procedures/creator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "procedures/build_figures.h"
#include "procedures/demo_build.h"
#include "runtime/core/clock.h"
#include "runtime/core/status.h"
#include "runtime/datafile/datafile.h"
#include "runtime/gui/runtime.h"
#include "runtime/core/texts.h"
#include "windows/catalog.h"
#include "windows/creator_window.h"

namespace fleetscan::procedures {

using namespace rt;

namespace {

using namespace windows::creator_window;  // the window's control numbers

constexpr std::string_view kSavingText = "Saving the file to disk";
constexpr std::string_view kClosingText = "Closing when the build is done";
constexpr std::string_view kQuittingText = "Closing the program when the build is done";
constexpr std::string_view kMoveItAwayText = "Move it away or delete it, then press Build again.";
constexpr std::string_view kStopQuestion = "Stop the build? DEMOFILE.DAT stays as it was.";
constexpr std::string_view kStopAnswer = "&Stop Building";
constexpr std::string_view kGoOnAnswer = "&Continue Building";

// How often the figures line is written again while the build runs.
constexpr std::chrono::milliseconds kFiguresEvery{250};

// The status line during a build: saving once the gauge is full, and that
// a close request waits for the end, of the window or of the whole program.
// A close request asks once whether to stop the build; a build the user
// lets go on closes the window at its end.
class BuildStatus {
 public:
  void Saving() {
    saving_ = true;
    Show();
  }
  // Whether the build goes on. Cheap: a close request is looked for once
  // per record.
  bool GoOn() {
    if (closing_ || !CloseRequested()) return true;
    if (AskQuestion(kStopQuestion, kStopAnswer, kGoOnAnswer)) return false;
    NoteClose();
    return true;
  }
  // Once the file is being put in place, a close request waits for the end
  // without a question.
  void NoteClose() {
    if (closing_ || !CloseRequested()) return;
    closing_ = true;
    Show();
  }
  void Clear() { SetControlText(kStatusLine, closing_ ? Closing() : ""); }

 private:
  // The frame asked too when the program is to end with the build.
  std::string Closing() const { return std::string(ProgramClosing() ? kQuittingText : kClosingText); }
  void Show() {
    std::string text(saving_ ? kSavingText : "");
    if (closing_) {
      const std::string closing = Closing();
      text = saving_ ? text + "; c" + closing.substr(1) : closing;
    }
    SetControlText(kStatusLine, text);
  }
  bool saving_ = false;
  bool closing_ = false;
};

// The records a build makes off the GUI thread, handed to the GUI thread,
// which sets the gauge for each of them in order. The build's last record
// puts the new file in place, so the build waits there until every record
// before it has been shown and the user has had the chance to stop it.
class RecordsShown {
 public:
  explicit RecordsShown(std::int32_t recordsWanted) : recordsWanted_(recordsWanted) {}

  // On the build's thread, after record `recordsWritten`: false to stop.
  bool Written(std::int32_t recordsWritten, const std::function<void()>& wake) {
    written_.store(recordsWritten, std::memory_order_release);
    if (recordsWritten < recordsWanted_) return verdict_.load(std::memory_order_relaxed) != kStop;
    wake();
    verdict_.wait(kPending);
    return verdict_.load() == kGoOn;
  }
  // On the GUI thread: the records written so far, of Wanted().
  std::int32_t Written() const { return written_.load(std::memory_order_acquire); }
  std::int32_t Wanted() const { return recordsWanted_; }
  // Every record has been shown, and the build may put the file in place.
  void GoOn() { Decide(kGoOn); }
  void Stop() { Decide(kStop); }
  bool Stopped() const { return verdict_.load() == kStop; }

 private:
  enum Verdict { kPending, kGoOn, kStop };
  void Decide(Verdict verdict) {
    verdict_.store(verdict);
    verdict_.notify_all();
  }
  const std::int32_t recordsWanted_;
  std::atomic<std::int32_t> written_{0};
  std::atomic<int> verdict_{kPending};
};

// On the GUI thread while the build runs: the gauge value of every record
// written since the last call, in order, then the figures when they are due.
// A call takes a few milliseconds at most and says whether records wait for
// the next one.
class BuildProgress {
 public:
  BuildProgress(RecordsShown& records, BuildStatus& status)
      : records_(records), status_(status), start_(Now()), figuresDue_(start_) {}

  bool operator()() {
    if (records_.Stopped()) return false;
    const std::int32_t recordsWanted = records_.Wanted();
    if (shown_ == recordsWanted) {
      status_.NoteClose();
      return false;
    }
    constexpr std::int32_t kClockEvery = 4096;
    constexpr std::chrono::milliseconds kLongestCall{8};
    const Clock::time_point callStart = Now();
    const std::int32_t written = records_.Written();
    while (shown_ < written) {
      const std::int32_t r = ++shown_;
      // The key is written after the last record: said as the gauge fills.
      if (r == recordsWanted) status_.Saving();
      SetControlProperty(kGauge, "value", static_cast<double>(r) / recordsWanted * 100.0);
      if (!status_.GoOn()) {
        records_.Stop();
        return false;
      }
      if (r % kClockEvery == 0) {
        const Clock::time_point now = Now();
        ShowFigures(now);
        if (now - callStart >= kLongestCall) return shown_ < written;
      }
    }
    if (shown_ == recordsWanted) {
      SetControlText(kFiguresLine, BuiltFigures(shown_, Now() - start_));
      records_.GoOn();
      return false;
    }
    ShowFigures(Now());
    return false;
  }

 private:
  void ShowFigures(Clock::time_point now) {
    if (now < figuresDue_) return;
    figuresDue_ = now + kFiguresEvery;
    SetControlText(kFiguresLine, BuildingFigures(shown_, records_.Wanted(), now - start_));
  }

  RecordsShown& records_;
  BuildStatus& status_;
  const Clock::time_point start_;
  Clock::time_point figuresDue_;
  std::int32_t shown_ = 0;
};

// A failed build in words. A file that is not ours is kept whatever the
// build does, so the user alone can get it out of the way: said how.
std::string FailureMessage(const Status& failure) {
  if (failure.IsExists()) {
    return failure.message() + ". " + std::string(kMoveItAwayText);
  }
  return failure.message();
}

// The build of an accepted request, inside the handling of its event: both
// buttons stay disabled until the closing message has been shown. After a
// success only "&Exit" comes back. A failure kept the old file, so "&Build"
// comes back too, for the user to mend the cause and build again. A build
// the user stopped as the window closes kept the old file too, and says
// nothing more: the window's loop ends at its next pass.
void Build(DemoFile& file, std::int32_t recordsWanted,
           const char (&lastRecordText)[kLastRecordTextWidth]) {
  DisableControl(kBuildButton);
  DisableControl(kExitButton);
  BuildStatus status;
  // The records are made and written off the GUI thread, which meanwhile
  // sets the gauge after every record, paints and takes the user's close.
  RecordsShown records(recordsWanted);
  BuildProgress progress(records, status);
  Status outcome;
  RunOffThreadWithProgress(
      [&](const std::function<void()>& wake) {
        outcome = BuildDemoFile(file, recordsWanted, lastRecordText,
                                [&](std::int32_t r) { return records.Written(r, wake); });
      },
      [&progress] { return progress(); });
  status.Clear();
  if (outcome.IsCancelled()) return;
  if (outcome.ok()) {
    ShowFrameStatus("");  // the figures of the last search were of the file replaced
    ShowMessage(BuiltMessage(recordsWanted), "", kIconNone);
    EnableControl(kExitButton);
    return;
  }
  // A refusal or a failure of the system, not a slip in the entries: shown
  // as an error; the old file is kept, so "&Build" comes back for another
  // try once the cause is mended. The figures were of a build that did not
  // finish.
  SetControlText(kFiguresLine, "");
  ShowMessage(FailureMessage(outcome), "", kIconHand);
  EnableControl(kBuildButton);
  EnableControl(kExitButton);
  SelectControl(kBuildButton);
}

}  // namespace

void CREATOR() {
  std::int32_t RecordsWanted = 0;
  char LastRecordText[kLastRecordTextWidth];
  ClearString(LastRecordText, sizeof LastRecordText);
  DemoFile DEMOFILE("DEMOFILE.DAT");
  WindowHandle window = 0;

  BindWindow(kBindWindow, window, windows::kModuleId, kId,
             {LongRef(RecordsWanted), FixedTextRef(LastRecordText, sizeof LastRecordText)});
  OpenWindow(window);
  BeginEventLoop();
  for (;;) {
    int loopAction = kLoopNormal;
    if (CurrentControl() == kBuildButton && CurrentEvent() == kEventAccepted) {
      if (TooFewRecords(RecordsWanted)) {
        ShowMessage(kTooFewRecordsMessage, "", kIconNone);
        SelectControl(kRecordsEntry);
        loopAction = kLoopHandled;
      } else if (LastRecordTextEmpty(LastRecordText)) {
        ShowMessage(kNoLastRecordTextMessage, "", kIconAsterisk);
        SelectControl(kLastRecordTextEntry);
        loopAction = kLoopHandled;
      } else {
        Build(DEMOFILE, RecordsWanted, LastRecordText);
      }
    } else if (CurrentControl() == kExitButton && CurrentEvent() == kEventAccepted) {
      break;
    }
    if (NextEvent(loopAction) != 0) break;
  }
  EndEventLoop(0);
  ReleaseWindow(window);
}

}  // namespace fleetscan::procedures
