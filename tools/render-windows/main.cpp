// render-windows OUTDIR: draws each window of the catalog, bound to sample
// values, into OUTDIR/<its picture's file name>, without a display, so that
// anyone can look at them.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

#include "runtime/gui/runtime.h"
#include "tools/render-windows/render_windows.h"
#include "windows/catalog.h"

int main(int argc, char** argv) {
  // An option is no folder: "--help" would otherwise be made as one.
  if (argc != 2 || argv[1][0] == '-') {
    const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
    std::fprintf(help ? stdout : stderr, "usage: render-windows OUTDIR\n");
    return help ? 0 : 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fleetscan::rt::UseWindowCatalog(fleetscan::windows::ProgramWindows());
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "render-windows: cannot make %s\n", argv[1]);
    return 1;
  }
  const std::vector<QString> files = fleetscan::tools::RenderWindows(out);
  for (const QString& file : files) std::printf("%s\n", qPrintable(file));
  return files.size() == fleetscan::windows::CatalogRows().size() ? 0 : 1;
}
