// What the running copy does when a second copy asks for it.
#ifndef FLEETSCAN_SHELL_WINDOW_ACTIVATION_H_
#define FLEETSCAN_SHELL_WINDOW_ACTIVATION_H_

#include <QByteArray>

namespace fleetscan::shell {

// Restores the frame if it is minimised and brings the program's active
// window (an open procedure window, else the frame) to the front, using
// the desktop's activation `token` where the platform takes one. Only this
// program's own windows are touched.
void BringProgramToFront(const QByteArray& token);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_WINDOW_ACTIVATION_H_
