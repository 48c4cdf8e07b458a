// Pictures of the windows of the catalog on sample values, drawn without a
// display.
#ifndef FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_
#define FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_

#include <QDir>
#include <QString>
#include <vector>

namespace fleetscan::tools {

// Draws each window into `out` as "<window id>.png" and answers the files
// written, in the order of the catalog; a window that cannot be saved is
// reported on standard error and left out. Needs a QApplication.
std::vector<QString> RenderWindows(const QDir& out);

}  // namespace fleetscan::tools

#endif  // FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_
