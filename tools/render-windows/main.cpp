// render-windows OUTDIR: draws each window of the catalog, bound to sample
// values, into OUTDIR/<its picture's file name>, without a display, so that
// anyone can look at them.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "runtime/gui/runtime.h"
#include "tools/render-windows/render_windows.h"
#include "windows/catalog.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-windows OUTDIR\n");
    return 2;
  }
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
