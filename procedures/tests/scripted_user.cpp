/*
 * Plays a scripted user against real Qt widgets through the runtime's global test hooks. Steps are
 * queued first; when the procedure under test then waits in an event loop, the idle hook takes
 * them from the front of the queue. The message and property hooks record what they see, then call
 * the test's callback. A script of Type, Click, Then runs the first two at one wait and the last
 * at the next.
 */
#include "procedures/tests/scripted_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "runtime/gui/testing.h"

namespace fleetscan::testsupport {

ScriptedUser::ScriptedUser() {
  rt::testing::SetIdleHook([this] { Idle(); });
  rt::testing::SetMessageHook([this](QMessageBox& box) {
    messages_.push_back({box.text().toStdString(), box.windowTitle().toStdString(), box.icon()});
    if (onMessage_) onMessage_(messages_.back());
    // value(0) yields null for a box without buttons, where indexing would be out of range.
    QAbstractButton* button = box.buttons().value(0);
    ASSERT_NE(button, nullptr);
    button->click();
  });
  rt::testing::SetPropertyHook(
      [this](std::string_view windowId, rt::Equate control, std::string_view name, double value) {
        properties_.push_back({std::string(windowId), control, std::string(name), value});
        if (onProperty_) onProperty_(properties_.back());
      });
}

ScriptedUser::~ScriptedUser() {
  rt::testing::SetIdleHook({});
  rt::testing::SetMessageHook({});
  rt::testing::SetPropertyHook({});
  // Steps remain when the procedure returned before it had waited often enough to use them up.
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were never done";
}

ScriptedUser& ScriptedUser::Add(std::function<void()> act, bool raisesEvent) {
  steps_.push_back({std::move(act), raisesEvent});
  return *this;
}

ScriptedUser& ScriptedUser::Then(std::function<void()> step) {
  return Add(std::move(step), false);
}

ScriptedUser& ScriptedUser::Type(const std::string& windowId, rt::Equate entry,
                                 const std::string& text) {
  // Captures by copy, as the step runs long after the caller's strings may be gone.
  return Add([=] {
    auto* field = qobject_cast<QLineEdit*>(Control(windowId, entry));
    ASSERT_NE(field, nullptr) << windowId << " control " << entry << " is no entry field";
    field->setFocus();
    field->selectAll();
    // Deleting the selection empties the field even when the text to type is empty and sends no
    // keys.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromLatin1(text.data(), static_cast<int>(text.size())));
  }, false);
}

ScriptedUser& ScriptedUser::Click(const std::string& windowId, rt::Equate button) {
  return Add([=] {
    QWidget* widget = Control(windowId, button);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
  }, true);
}

ScriptedUser& ScriptedUser::CloseWindow(const std::string& windowId) {
  return Add([=] {
    QWidget* window = rt::testing::FindWindow(windowId);
    ASSERT_NE(window, nullptr);
    window->close();
  }, true);
}

std::vector<double> ScriptedUser::Values(const std::string& windowId, rt::Equate control) const {
  std::vector<double> values;
  for (const PropertySet& set : properties_) {
    if (set.windowId == windowId && set.control == control) values.push_back(set.value);
  }
  return values;
}

void ScriptedUser::Idle() {
  while (!steps_.empty()) {
    const Step step = std::move(steps_.front());
    // Removed before it runs, so that a step that itself starts a waiting loop continues with the
    // next step and does not repeat this one.
    steps_.pop_front();
    step.act();
    if (step.raisesEvent) return;
  }
  ADD_FAILURE() << "a loop waits and the script raises no further event";
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->close();
  }
}

QWidget* Control(const std::string& windowId, rt::Equate control) {
  QWidget* widget = rt::testing::FindControl(windowId, control);
  EXPECT_NE(widget, nullptr) << windowId << " has no control " << control;
  return widget;
}

std::string EntryText(const std::string& windowId, rt::Equate entry) {
  auto* field = qobject_cast<QLineEdit*>(Control(windowId, entry));
  return field == nullptr ? std::string() : field->text().toStdString();
}

bool HasFocus(const std::string& windowId, rt::Equate control) {
  QWidget* widget = Control(windowId, control);
  // Asks the window for its focus widget, because hasFocus() would also need the window to be
  // active.
  return widget != nullptr && widget->window()->focusWidget() == widget;
}

InScratchFolder::InScratchFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.Path());
}

// Leaves the folder before the member folder_ is destroyed, which happens after this body.
InScratchFolder::~InScratchFolder() { std::filesystem::current_path(previous_); }

}  // namespace fleetscan::testsupport
