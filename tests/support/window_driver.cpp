/*
 * Drives bound windows the way a user would, and scripts such a user for loops that wait for
 * events. The free functions look up a window or control, throw MissingControl when it is absent,
 * and send clicks and keys to it. ScriptedUser queues steps and answers, then works through them
 * from hooks it installs in the runtime: the idle hook does steps, the message hook presses
 * buttons, and the property hook records values. A missing control or an exhausted script becomes
 * a test failure and closes the visible windows, so that a waiting loop can end.
 */
#include "tests/support/window_driver.h"

#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "runtime/gui/testing.h"
#include "windows/catalog.h"

namespace fleetscan::testsupport {

QWidget& RequireWindow(std::string_view windowId) {
  QWidget* window = rt::testing::FindWindow(windowId);
  if (window == nullptr) throw MissingControl(std::string(windowId) + " is not bound");
  return *window;
}

QWidget& RequireControl(std::string_view windowId, rt::Equate equate) {
  // Checked first so that an unbound window gets its own message instead of one about the control.
  RequireWindow(windowId);
  QWidget* control = rt::testing::FindControl(windowId, equate);
  if (control == nullptr) {
    throw MissingControl(std::string(windowId) + " has no control " + std::to_string(equate));
  }
  return *control;
}

void ClickAsUser(QWidget& widget) {
  QWidget* top = widget.window();
  if (top->windowHandle() == nullptr) throw MissingControl("the window of the click is not shown");
  // The click goes to the native window at the widget's centre, so Qt itself finds the receiver,
  // as with a real mouse.
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget.mapTo(top, widget.rect().center()));
}

void ClickAsUser(std::string_view windowId, rt::Equate equate) {
  ClickAsUser(RequireControl(windowId, equate));
}

void TypeAsUser(std::string_view windowId, rt::Equate entry, const QString& text) {
  auto& field = Require<QLineEdit>(windowId, entry);
  field.setFocus();
  // Selecting all and deleting clears the old text even when `text` is empty.
  field.selectAll();
  QTest::keyClick(&field, Qt::Key_Delete);
  QTest::keyClicks(&field, text);
}

void PressKey(std::string_view windowId, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget& window = RequireWindow(windowId);
  QApplication::setActiveWindow(&window);
  // Keys go to the child that holds the window's focus, or to the window itself when no child
  // does.
  QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
  QTest::keyClick(target, key, modifiers);
}

void CloseAsUser(std::string_view windowId) { RequireWindow(windowId).close(); }

void CloseAsWindowManager(std::string_view windowId) {
  // Any two atoms do, as long as the filter was given the same.
  constexpr std::uint32_t kProtocols = 0x101, kDeleteWindow = 0x102;
  rt::testing::UseWindowManagerAtoms(kProtocols, kDeleteWindow);
  QWidget& window = RequireWindow(windowId);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = kProtocols;
  message.data.data32[0] = kDeleteWindow;
  qintptr result = 0;
  // The message is handed straight to the native event filters. If none takes it, the test fails,
  // and the window is closed directly so that a loop waiting on it is not left hanging.
  if (!QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result)) {
    ADD_FAILURE() << "no filter took the window manager's close of " << windowId;
    window.close();
  }
}

std::string EntryText(std::string_view windowId, rt::Equate entry) {
  return Require<QLineEdit>(windowId, entry).text().toStdString();
}

bool HasFocus(std::string_view windowId, rt::Equate control) {
  QWidget& widget = RequireControl(windowId, control);
  // Compares with the focus widget of the window, which is set even while that window is not the
  // active one.
  return widget.window()->focusWidget() == &widget;
}

ScriptedUser::ScriptedUser(MessageBoxes messageBoxes) : messageBoxes_(messageBoxes) {
  // The hooks capture `this`, so they must be gone before the object is; the destructor removes
  // them.
  rt::testing::SetIdleHook([this] { Idle(); });
  if (messageBoxes_ == MessageBoxes::kAnswered) rt::testing::SetMessageHook([this](QMessageBox& box) {
    std::vector<std::string> buttons;
    for (const QAbstractButton* button : box.buttons()) {
      // The mnemonic mark is dropped, so a button "&Yes" is recorded as "Yes".
      buttons.push_back(QString(button->text()).remove(u'&').toStdString());
    }
    messages_.push_back({box.text().toStdString(), rt::testing::MessageCaption(box), box.icon(),
                         box.windowTitle().toStdString(), buttons});
    if (onMessage_) Guarded([&] { onMessage_(messages_.back()); });
    // Only a box with several buttons uses up a scripted answer. A single button is simply
    // pressed, and with none value(0) gives null.
    QAbstractButton* button = box.buttons().size() > 1 ? AnswerTo(box) : box.buttons().value(0);
    if (button == nullptr) {
      ADD_FAILURE() << "a message box without a button";
      box.done(0);
      return;
    }
    button->click();
  });
  rt::testing::SetPropertyHook(
      [this](std::string_view windowId, rt::Equate control, std::string_view name, double value) {
        properties_.push_back({std::string(windowId), control, std::string(name), value});
        if (onProperty_) Guarded([&] { onProperty_(properties_.back()); });
      });
}

ScriptedUser::~ScriptedUser() {
  rt::testing::SetIdleHook({});
  if (messageBoxes_ == MessageBoxes::kAnswered) rt::testing::SetMessageHook({});
  rt::testing::SetPropertyHook({});
  // A leftover step or answer means the program waited or asked less often than the script
  // expected.
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were never done";
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " answers were never given";
}

ScriptedUser& ScriptedUser::Add(std::function<void()> act, bool raisesEvent) {
  steps_.push_back({std::move(act), raisesEvent});
  return *this;
}

ScriptedUser& ScriptedUser::Then(std::function<void()> step) { return Add(std::move(step), false); }
ScriptedUser& ScriptedUser::Do(std::function<void()> step) { return Add(std::move(step), true); }

ScriptedUser& ScriptedUser::Type(std::string_view windowId, rt::Equate entry, const std::string& text) {
  // The id is copied into the step, as the step runs later, when the caller's view may no longer
  // be valid.
  return Then([id = std::string(windowId), entry, text] {
    TypeAsUser(id, entry, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  });
}

ScriptedUser& ScriptedUser::Click(std::string_view windowId, rt::Equate button) {
  return Do([id = std::string(windowId), button] { ClickAsUser(id, button); });
}

ScriptedUser& ScriptedUser::Press(std::string_view windowId, Qt::Key key) {
  return Do([id = std::string(windowId), key] { PressKey(id, key); });
}

ScriptedUser& ScriptedUser::CloseWindow(std::string_view windowId) {
  return Do([id = std::string(windowId)] { CloseAsUser(id); });
}

ScriptedUser& ScriptedUser::Answer(std::string button) {
  answers_.push_back(std::move(button));
  return *this;
}

QAbstractButton* ScriptedUser::AnswerTo(QMessageBox& box) {
  if (answers_.empty()) {
    ADD_FAILURE() << "a question the script does not answer: " << box.text().toStdString();
    return box.escapeButton();
  }
  // Answers are used in order, and one is spent even when no button matches it.
  const std::string answer = std::move(answers_.front());
  answers_.pop_front();
  for (QAbstractButton* button : box.buttons()) {
    if (QString(button->text()).remove(u'&').toStdString() == answer) return button;
  }
  ADD_FAILURE() << "the question has no button \"" << answer << "\"";
  return box.escapeButton();
}

ScriptedUser& ScriptedUser::AtEveryFurtherWait(std::function<void()> step) {
  further_ = std::move(step);
  return *this;
}

// Gives the values in the order they were set, repeats included; empty when the control was never
// set.
std::vector<double> ScriptedUser::Values(std::string_view windowId, rt::Equate control) const {
  std::vector<double> values;
  for (const PropertySet& set : properties_) {
    if (set.windowId == windowId && set.control == control) values.push_back(set.value);
  }
  return values;
}

bool ScriptedUser::Guarded(const std::function<void()>& act) {
  try {
    act();
    return true;
  } catch (const MissingControl& missing) {
    ADD_FAILURE() << missing.what();
    // The remaining steps assume the one that failed, so the script is dropped. Other exception
    // types pass through.
    steps_.clear();
    further_ = {};
    GiveUp();
    return false;
  }
}

void ScriptedUser::GiveUp() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->close();
  }
}

// Runs once per wait and does steps up to and including the first that raises an event, so that
// the program can handle it before the next. With Type, Type, Click, Click queued, the first wait
// does both Types and one Click, the second wait the other Click.
void ScriptedUser::Idle() {
  ++waits_;
  while (!steps_.empty()) {
    // Moved out and popped before it runs, so a step may queue more steps, and Guarded may clear
    // the queue, without destroying the function being run.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    if (!Guarded(step.act)) return;
    if (step.raisesEvent) return;
  }
  if (further_) {
    Guarded(further_);
    return;
  }
  ADD_FAILURE() << "a loop waits and the script raises no further event";
  GiveUp();
}

void WindowTest::SetUp() { rt::UseWindowCatalog(windows::ProgramWindows()); }

void WindowTest::TearDown() { rt::testing::ResetRuntime(); }

}  // namespace fleetscan::testsupport
