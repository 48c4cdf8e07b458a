#include "shell/qt_notices.h"

#include <gtest/gtest.h>

namespace fleetscan::shell {
namespace {

TEST(QtNoticesTest, QuietensOnlyTheRuntimeFolderDefault) {
  struct Case {
    QtMsgType type;
    const char* text;
    bool quiet;
  };
  const Case cases[] = {
      {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
      // Qt's folder is not what it must be: a real fault, said on.
      {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-root, 0755 instead of 0700", false},
      {QtWarningMsg, "QStandardPaths: runtime directory '/run/user/0' is not owned by UID 0, but a directory permissions 0700 owned by UID 1000 GID 1000", false},
      {QtWarningMsg, "qt.qpa.xcb: could not connect to display :1", false},
      // The same words at another level, or quoted inside another message.
      {QtCriticalMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
      {QtWarningMsg, "note: QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsQuietQtNotice(c.type, QString::fromUtf8(c.text)), c.quiet) << c.text;
}

}  // namespace
}  // namespace fleetscan::shell
