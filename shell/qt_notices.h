// Qt's messages that only look like failures, kept off standard error.
#ifndef FLEETSCAN_SHELL_QT_NOTICES_H_
#define FLEETSCAN_SHELL_QT_NOTICES_H_

#include <QString>
#include <QtGlobal>

namespace fleetscan::shell {

// True for Qt's notice that, XDG_RUNTIME_DIR being unset, it uses a folder
// of its own ("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to
// ..."). Nothing went wrong: Qt makes that folder private (mode 0700) and
// checks it itself, and says so in other words when it cannot, which this
// keeps. The program keeps its own lock and socket elsewhere then (see
// FindInstancePaths). False for every other message.
bool IsQuietQtNotice(QtMsgType type, const QString& text);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_QT_NOTICES_H_
