// The window services the procedures call: bind a declared window to the
// procedure's variables, open it, run its event loop, act on its controls,
// show messages. No Qt type appears here; Qt stays behind these calls.
//
// Needs a QApplication to exist. One thread.
#ifndef FLEETSCAN_RUNTIME_GUI_RUNTIME_H_
#define FLEETSCAN_RUNTIME_GUI_RUNTIME_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>

#include "runtime/core/queue.h"
#include "windows/definition.h"
#include "windows/stock_icons.h"
#include "windows/variable_ref.h"

namespace fleetscan::rt {

using windows::BindKind;
using windows::Equate;             // a control within its window
using WindowHandle = std::int32_t;  // 0: no window

inline constexpr BindKind kBindWindow = BindKind::kWindow;
inline constexpr BindKind kBindFrame = BindKind::kFrame;

// Event codes: the one the procedures act on is accepted.
inline constexpr int kEventNone = 0;      // e.g. the window has opened
inline constexpr int kEventAccepted = 1;  // a button was pressed

// Loop actions handed to NextEvent.
inline constexpr int kLoopNormal = 0;
inline constexpr int kLoopHandled = 1;
inline constexpr int kLoopLeave = -1;

// A reference to a procedure's variable, handed to BindWindow.
using Bound = windows::VariableRef;
using windows::VariableType;
inline Bound FixedTextRef(char* text, std::size_t width) { return {VariableType::kFixedText, text, width}; }
inline Bound ZTextRef(char* text, std::size_t capacity) { return {VariableType::kZText, text, capacity}; }
inline Bound LongRef(std::int32_t& number) { return {VariableType::kLong, &number, sizeof number}; }
inline Bound QueueRef(QueueView& queue) { return {VariableType::kQueue, &queue, 0}; }

// The windows the program has, which every binding looks its window up in.
// Handed over at start-up, before the first binding; the definitions must
// outlive the runtime.
void UseWindowCatalog(const windows::Catalog& catalog);

// Builds a hidden window from the definition `windowId` of `moduleId` in the
// program's window catalog on these variables, in the definition order of the controls that take one.
// A mismatch in number or type stops the program with a message naming the
// window and the control.
void BindWindow(BindKind kind, WindowHandle& handle, std::string_view moduleId,
                std::string_view windowId, std::initializer_list<Bound> variables = {});
// The same, for variables gathered at run time.
void BindWindow(BindKind kind, WindowHandle& handle, std::string_view moduleId,
                std::string_view windowId, std::span<const Bound> variables);

// Makes the frame ready to open.
void PrepareFrame();

// Shows the window with its variables; its events feed the next loop.
void OpenWindow(WindowHandle handle);
// Hides the window.
void CloseWindow(WindowHandle handle);
// Closes the window if open and destroys it.
void ReleaseWindow(WindowHandle handle);

// Starts an event loop on the window opened last that is still open, with
// a first, non-accepted event current.
void BeginEventLoop();
int CurrentEvent();
Equate CurrentControl();
Equate AcceptedControl();  // the control of an accepted event, else 0
// Ends the pass with `loopAction`; 0 when the next event is current,
// nonzero when the loop is over (after kLoopLeave, or when the user closed
// the window).
int NextEvent(int loopAction);
// Whether the user has asked to close the current window while its loop
// has not yet taken the request, as during long work.
bool CloseRequested();
// Whether the frame has been asked to close (its close box, the Quit keys)
// and the program ends once the procedure running returns: a procedure on
// its way out starts nothing new. False without a frame.
bool ProgramClosing();
// Ends the loop and closes its window.
void EndEventLoop(int code);

// Gives the control the focus; a row above 0 selects that row of a list.
void SelectControl(Equate control, std::uint32_t row = 0);
// A disabled button cannot be pressed; a press of it not yet taken by the
// window's loop is dropped.
void DisableControl(Equate control);
void EnableControl(Equate control);
// Shows the variables' current values: one control, or all for 0.
void Redisplay(Equate control = 0);
// Sets a property of a control of the current window, such as a gauge's
// "VALUE" (any case), 0 to 100, or a file strip's "READ" (the part of the
// file read) and "MARK" (one more tick where a record lies), in percent of
// the file.
void SetControlProperty(Equate control, std::string_view name, double value);

// Sets the text a static text of the current window shows, such as a line
// of figures; its place and size stay as declared.
void SetControlText(Equate control, std::string_view text);

// The text the frame's status bar shows when no toolbar button's message is
// up, such as the figures of the last search. Harmless without a frame.
void ShowFrameStatus(std::string_view text);

// The folder the program works in, where the demo data file is made and
// searched: the frame's status bar says "Working in FOLDER" while it has
// nothing else to show. Harmless without a frame.
void ShowWorkingFolder(const std::filesystem::path& folder);

// Runs `work` on a worker thread and returns once it has finished. In the
// meantime the current window repaints and moves, and the presses of its
// buttons are kept: the window's loop takes them after the work, in the
// order they came, except those of a button disabled by then. A press of
// `stopButton` (0 for none) or a close request calls `stop` at once, on
// this thread, so that the work can end early, and the window's loop ends
// at its next pass as after a close. `stop` must make `work` return soon.
// Work that runs longer than about 200 ms turns the cursor busy, and
// `progress` (if any) is called on this thread then and a few times a
// second after, to show how far the work has come. An exception of `work`
// is thrown here once it has ended.
void RunOffThread(const std::function<void()>& work, Equate stopButton, const std::function<void()>& stop,
                  const std::function<void()>& progress = {});

// Runs `work` on a worker thread, as RunOffThread does, for work that says
// how far it has come and that the procedure stops itself: a close request
// of the current window is kept for the procedure (CloseRequested answers
// it, and the window's loop ends at its next pass), and Escape and the Quit
// keys ask for one even while the window's buttons are disabled. Meanwhile
// `progress` is called on this thread every few milliseconds, soon after
// each call of `wake` (which `work` may make from its thread), and, after
// `work` has finished, until it has nothing left to do; never within a
// call of its own, so it may show a message. It answers whether it has
// more to do at once: it is then called again as soon as the events that
// came meanwhile have been taken. An exception of `work` is thrown here
// once it has ended.
void RunOffThreadWithProgress(const std::function<void(const std::function<void()>& wake)>& work,
                              const std::function<bool()>& progress);

// Icon texts: 0xFF, 0x01, then the stock icon number, low byte first.
template <std::uint16_t kStock>
inline constexpr char kIconTextBytes[4] = {'\xFF', '\x01', static_cast<char>(kStock & 0xFF),
                                           static_cast<char>(kStock >> 8)};
inline constexpr std::string_view kIconNone{};
inline constexpr std::string_view kIconHand{kIconTextBytes<windows::kStockHand>, 4};
inline constexpr std::string_view kIconExclamation{kIconTextBytes<windows::kStockExclamation>, 4};
inline constexpr std::string_view kIconAsterisk{kIconTextBytes<windows::kStockAsterisk>, 4};

// The program's name, which a message box with an empty caption carries in
// its title bar. Kept here rather than as Qt's application display name,
// which the X11 platform would append to every window's declared title.
void SetProgramName(std::string_view name);
std::string_view ProgramName();

// Shows a modal message box and returns after the user has closed it.
void ShowMessage(std::string_view message, std::string_view caption,
                 std::string_view iconText);

// Asks a question in a modal message box with the program's name as its
// title and two buttons, `yes` (taken by Enter) and `no` (taken by Escape
// and the close box), and returns after the user has answered: true for
// `yes`.
bool AskQuestion(std::string_view question, std::string_view yes, std::string_view no);

// Restores the frame if it is minimised and brings the program's active
// window (an open procedure window, else the frame) to the front. Only this
// program's own windows are touched.
void BringToFront();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_RUNTIME_H_
