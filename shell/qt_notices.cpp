/*
 * Recognises one Qt warning by its fixed English opening, whatever folder follows it.
 */
#include "shell/qt_notices.h"

namespace fleetscan::shell {

bool IsQuietQtNotice(QtMsgType type, const QString& text) {
  return type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
}

}  // namespace fleetscan::shell
