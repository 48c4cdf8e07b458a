#include "procedures/creator.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "procedures/demo_build.h"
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
constexpr std::string_view kMoveItAwayText = "Move it away or delete it, then press Build again.";
constexpr std::string_view kStopQuestion = "Stop the build? DEMOFILE.DAT stays as it was.";
constexpr std::string_view kStopAnswer = "&Stop Building";
constexpr std::string_view kGoOnAnswer = "&Continue Building";

// The status line during a build: saving once the gauge is full, and that
// a close request waits for the end. A close request asks once whether to
// stop the build; a build the user lets go on closes the window at its end.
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
    closing_ = true;
    Show();
    return true;
  }
  void Clear() { SetControlText(kStatusLine, closing_ ? kClosingText : ""); }

 private:
  void Show() {
    std::string text(saving_ ? kSavingText : "");
    if (closing_) text = saving_ ? text + "; c" + std::string(kClosingText.substr(1)) : std::string(kClosingText);
    SetControlText(kStatusLine, text);
  }
  bool saving_ = false;
  bool closing_ = false;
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
  const Status outcome = BuildDemoFile(
      file, recordsWanted, lastRecordText, [recordsWanted, &status](std::int32_t r) {
        // The key is written after the last record: said as the gauge fills.
        if (r == recordsWanted) status.Saving();
        SetControlProperty(kGauge, "value", static_cast<double>(r) / recordsWanted * 100.0);
        return status.GoOn();
      });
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
  // try once the cause is mended.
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
