// What assistive technology reads of the bound windows where Qt's own
// reading would mislead: a bound window as a frame (the program's main
// window) or a dialog, not a plain pane; the frame's toolbar strip as a
// toolbar; a field that only shows its number as read-only text, which
// offers no editing; a file's strip of matches as a chart read in words.
#ifndef FLEETSCAN_RUNTIME_GUI_ACCESSIBLE_CONTROLS_H_
#define FLEETSCAN_RUNTIME_GUI_ACCESSIBLE_CONTROLS_H_

#include <QString>

namespace fleetscan::rt {

// The object name that marks the frame's toolbar strip.
inline const QString kToolbarObjectName = QStringLiteral("toolbar");

// Installs the readings above with Qt, once; harmless again.
void InstallAccessibleControls();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_ACCESSIBLE_CONTROLS_H_
