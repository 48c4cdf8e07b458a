// The desktop's Quit keys, which close the frame from any window. Internal
// to the runtime.
#ifndef FLEETSCAN_RUNTIME_GUI_QUIT_KEYS_H_
#define FLEETSCAN_RUNTIME_GUI_QUIT_KEYS_H_

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>

namespace fleetscan::rt {

// The platform's Quit keys, or Ctrl+Q where it names none.
// Read once: the held window's filter asks for every key pressed.
inline const QList<QKeySequence>& QuitKeys() {
  static const QList<QKeySequence> keys = [] {
    QList<QKeySequence> bound = QKeySequence::keyBindings(QKeySequence::Quit);
    if (bound.isEmpty()) bound.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return bound;
  }();
  return keys;
}

// Whether `event` presses one of QuitKeys().
inline bool IsQuitKey(const QKeyEvent& event) {
  const QKeySequence pressed(event.keyCombination());
  for (const QKeySequence& key : QuitKeys()) {
    if (key == pressed) return true;
  }
  return false;
}

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_QUIT_KEYS_H_
