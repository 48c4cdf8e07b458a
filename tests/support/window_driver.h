// Drives the program's windows as a user does, for tests and benchmarks:
// finds the controls, types, clicks, presses keys, closes windows, and runs
// a script of such steps at the moments the runtime's event loops wait,
// recording every message box and property value on the way, and answering
// its questions.
#ifndef FLEETSCAN_TESTS_SUPPORT_WINDOW_DRIVER_H_
#define FLEETSCAN_TESTS_SUPPORT_WINDOW_DRIVER_H_

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gui/runtime.h"

namespace fleetscan::testsupport {

// Thrown when a test asks for a window or control that is not there; the
// test fails with the message instead of going on with a null pointer.
class MissingControl : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bound window of that id (the newest binding); throws MissingControl
// when there is none.
QWidget& RequireWindow(std::string_view windowId);
// The control of that window by equate, as a W; throws MissingControl when
// there is none or it is no W.
QWidget& RequireControl(std::string_view windowId, rt::Equate equate);
template <typename W>
W& Require(std::string_view windowId, rt::Equate equate) {
  auto* control = qobject_cast<W*>(&RequireControl(windowId, equate));
  if (control == nullptr) {
    throw MissingControl(std::string(windowId) + " control " + std::to_string(equate) +
                         " is not of the kind asked for");
  }
  return *control;
}

// A mouse click through the widget's window, as the window system delivers
// it: a window that another window's modality blocks ignores it.
void ClickAsUser(QWidget& widget);
void ClickAsUser(std::string_view windowId, rt::Equate equate);
// Replaces what the entry field shows by `text`, typed key by key.
void TypeAsUser(std::string_view windowId, rt::Equate entry, const QString& text);
// A key pressed on the window's focused widget (or the window itself).
void PressKey(std::string_view windowId, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Closes the window as its close box does.
void CloseAsUser(std::string_view windowId);
// Closes the window as the window manager's close box does on X11: a
// WM_DELETE_WINDOW message handed to the application's native event
// filters, not a call of close(), which a modal window does not block.
// A failure when no filter took it (the window is then closed as above).
void CloseAsWindowManager(std::string_view windowId);

// The text an entry field shows.
std::string EntryText(std::string_view windowId, rt::Equate entry);
// Whether that control has the keyboard focus in its window.
bool HasFocus(std::string_view windowId, rt::Equate control);

struct Message {
  std::string text;
  std::string caption;  // as the program passed it
  QMessageBox::Icon icon;
  std::string title;    // as the title bar shows it
  std::vector<std::string> buttons = {};  // their texts, without the access mark
};

struct PropertySet {
  std::string windowId;
  rt::Equate control;
  std::string name;
  double value;
};

// A user working through a script. Installs the runtime's test hooks for
// its lifetime. Each time a loop waits, the user does the steps up to and
// including the next one that raises an event (a click, a close), and the
// loop handles that event. When a loop waits with no step left, the
// further-wait step runs if one is given; otherwise the test fails and the
// visible windows are closed, so that a wrong path ends instead of hanging.
// A step that finds a control missing fails the test the same way. Every
// message box is recorded and closed with its first button, unless left to
// the test.
class ScriptedUser {
 public:
  // Whether the user answers the message boxes, or leaves them to the
  // test's own message hook.
  enum class MessageBoxes { kAnswered, kLeftToTheTest };
  explicit ScriptedUser(MessageBoxes messageBoxes = MessageBoxes::kAnswered);
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  // A step that raises no event (a look, typing).
  ScriptedUser& Then(std::function<void()> step);
  // A step that raises an event (a click, a close, a key that presses).
  ScriptedUser& Do(std::function<void()> step);
  ScriptedUser& Type(std::string_view windowId, rt::Equate entry, const std::string& text);
  ScriptedUser& Click(std::string_view windowId, rt::Equate button);
  ScriptedUser& Press(std::string_view windowId, Qt::Key key);
  ScriptedUser& CloseWindow(std::string_view windowId);
  // The answer to the next question (a message box of several buttons):
  // the button of that text, without its access mark. A question with no
  // answer left fails the test and is answered by its escape button.
  ScriptedUser& Answer(std::string button);
  // Runs at every wait once the script is done, instead of failing.
  ScriptedUser& AtEveryFurtherWait(std::function<void()> step);

  // Called with each message once recorded, before it is closed.
  void OnMessage(std::function<void(const Message&)> look) { onMessage_ = std::move(look); }
  // Called with each property value once recorded.
  void OnProperty(std::function<void(const PropertySet&)> look) { onProperty_ = std::move(look); }

  const std::vector<Message>& Messages() const { return messages_; }
  const std::vector<PropertySet>& Properties() const { return properties_; }
  // The values set on one control's property, in order.
  std::vector<double> Values(std::string_view windowId, rt::Equate control) const;
  // How many times a loop has waited so far.
  int Waits() const { return waits_; }

 private:
  struct Step {
    std::function<void()> act;
    bool raisesEvent;
  };
  ScriptedUser& Add(std::function<void()> act, bool raisesEvent);
  void Idle();
  // The button that answers a question, as scripted.
  QAbstractButton* AnswerTo(QMessageBox& box);
  // Runs `act`; a missing control fails the test and ends the script.
  bool Guarded(const std::function<void()>& act);
  void GiveUp();

  std::deque<Step> steps_;
  std::deque<std::string> answers_;
  std::function<void()> further_;
  std::vector<Message> messages_;
  std::vector<PropertySet> properties_;
  std::function<void(const Message&)> onMessage_;
  std::function<void(const PropertySet&)> onProperty_;
  int waits_ = 0;
  MessageBoxes messageBoxes_;
};

// For tests that bind windows: the runtime knows the program's windows, as
// after the start-up, and is reset after each test, so no window, loop or
// hook of one test reaches the next.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_WINDOW_DRIVER_H_
