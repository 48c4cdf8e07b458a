// Pictures of the windows of the catalog on sample values, drawn without a
// display.
#ifndef FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_
#define FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_

#include <QDir>
#include <QString>
#include <string_view>
#include <vector>

namespace fleetscan::tools {

// The picture's file name for the window `windowId`: its label, the part of
// the id after the "$" ("VESKO$SKREL" gives "SKREL.png"), so that no shell
// takes the name for a variable.
QString PictureName(std::string_view windowId);

// Draws each window into `out` as PictureName(its id) and answers the files
// written, in the order of the catalog; a window that cannot be saved is
// reported on standard error and left out. Needs a QApplication.
std::vector<QString> RenderWindows(const QDir& out);

}  // namespace fleetscan::tools

#endif  // FLEETSCAN_TOOLS_RENDER_WINDOWS_RENDER_WINDOWS_H_
