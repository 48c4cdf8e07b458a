// A user for the procedures' window tests: a script of steps done on the
// real widgets whenever an event loop waits (typing, clicks, closes), and a
// record of every message box and property value seen.
#ifndef FLEETSCAN_PROCEDURES_TESTS_SCRIPTED_USER_H_
#define FLEETSCAN_PROCEDURES_TESTS_SCRIPTED_USER_H_

#include <QMessageBox>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gui/runtime.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::testsupport {

struct Message {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon;
};

struct PropertySet {
  std::string windowId;
  rt::Equate control;
  std::string name;
  double value;
};

// Installs the runtime's test hooks for its lifetime. When a loop waits
// with no step left, the test fails and the waiting windows are closed, so
// that a wrong path ends instead of hanging.
class ScriptedUser {
 public:
  ScriptedUser();
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  // Adds a step that raises no event (a look, typing). A waiting loop does
  // the steps up to and including the next one that raises an event (a
  // click, a close), then handles that event.
  ScriptedUser& Then(std::function<void()> step);
  // Steps for the common acts; Click and CloseWindow raise an event.
  ScriptedUser& Type(const std::string& windowId, rt::Equate entry, const std::string& text);
  ScriptedUser& Click(const std::string& windowId, rt::Equate button);
  ScriptedUser& CloseWindow(const std::string& windowId);

  // Called with each message once recorded, before it is closed.
  void OnMessage(std::function<void(const Message&)> look) { onMessage_ = std::move(look); }
  // Called with each property value once recorded.
  void OnProperty(std::function<void(const PropertySet&)> look) { onProperty_ = std::move(look); }

  const std::vector<Message>& Messages() const { return messages_; }
  const std::vector<PropertySet>& Properties() const { return properties_; }
  // The values set on one control's property, in order.
  std::vector<double> Values(const std::string& windowId, rt::Equate control) const;

 private:
  struct Step {
    std::function<void()> act;
    bool raisesEvent;
  };
  ScriptedUser& Add(std::function<void()> act, bool raisesEvent);
  void Idle();

  std::deque<Step> steps_;
  std::vector<Message> messages_;
  std::vector<PropertySet> properties_;
  std::function<void(const Message&)> onMessage_;
  std::function<void(const PropertySet&)> onProperty_;
};

// The widget of a control; fails the test when the window has none.
QWidget* Control(const std::string& windowId, rt::Equate control);
// The text an entry field shows.
std::string EntryText(const std::string& windowId, rt::Equate entry);
// Whether that control has the keyboard focus in its window.
bool HasFocus(const std::string& windowId, rt::Equate control);

// Runs the test in a fresh current folder, as the procedures use
// "DEMOFILE.DAT" there; the old one comes back at the end.
class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  std::filesystem::path previous_;
  TemporaryFolder folder_{"fleetscan-procedures"};
};

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_PROCEDURES_TESTS_SCRIPTED_USER_H_
