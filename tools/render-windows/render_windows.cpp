#include "tools/render-windows/render_windows.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "procedures/build_figures.h"
#include "procedures/scan_figures.h"
#include "procedures/show_info.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "tools/window-samples/window_samples.h"
#include "windows/app_frame.h"
#include "windows/catalog.h"
#include "windows/creator_window.h"
#include "windows/info_window.h"
#include "windows/search_results.h"

namespace fleetscan::tools {
namespace {

using samples::SampleVariables;

void Settle(int ms) {
  QEventLoop wait;
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  wait.exec();
}

std::optional<QString> Save(const QDir& out, const windows::CatalogRow& row) {
  Settle(50);  // the gauge shows its latest value within a frame
  QWidget* window = rt::testing::FindWindow(row.definition().id);
  const QString file = out.filePath(PictureName(row.definition().id));
  if (window == nullptr || !window->grab().save(file)) {
    std::fprintf(stderr, "render-windows: cannot write %s\n", qPrintable(file));
    return std::nullopt;
  }
  return file;
}

// A search of 2,000,000 records, as the kit timed it here.
std::string SampleFigures() { return procedures::FiguresLine(138'000'000, std::chrono::microseconds(25'716)); }

// What a picture shows beyond its window's variables, once it is open.
void ShowMore(std::string_view windowId) {
  if (windowId == windows::app_frame::kId) {
    rt::ShowWorkingFolder("/home/ana/Fleetscan");  // at rest: where the data file is
  } else if (windowId == windows::search_results::kId) {
    // A search whose matches have run out: the three rows' records in the
    // file, all of which was read.
    namespace results = windows::search_results;
    rt::SelectControl(results::kResultsList, 3);
    rt::DisableControl(results::kNextItemButton);
    rt::SetControlProperty(results::kGauge, "VALUE", 100);
    rt::SetControlText(results::kOutcomeLine, "No more records");
    rt::SetControlText(results::kFiguresLine, SampleFigures());
    for (const double mark : {8.1, 26.5, 40.3}) rt::SetControlProperty(results::kFileStrip, "MARK", mark);
    rt::SetControlProperty(results::kFileStrip, "READ", 100);
  } else if (windowId == windows::creator_window::kId) {
    // Two fifths into a build of the count typed, at this machine's pace.
    rt::SetControlProperty(windows::creator_window::kGauge, "value", 40);
    rt::SetControlText(windows::creator_window::kFiguresLine,
                       procedures::BuildingFigures(40'000'000, 100'000'000, std::chrono::milliseconds(1'480)));
  }
}

// Binds, opens and draws one window on the sample variables of its row.
std::optional<QString> RenderSample(const QDir& out, const windows::CatalogRow& row, SampleVariables& variables) {
  const samples::SampleBinding window(row.definition().id, variables);
  window.Open();
  ShowMore(row.definition().id);
  return Save(out, row);
}

// The info window as its procedure shows it, with the text it builds.
std::optional<QString> RenderInfo(const QDir& out, const windows::CatalogRow& row) {
  std::optional<QString> saved;
  rt::testing::SetIdleHook([&] {
    saved = Save(out, row);
    if (QWidget* window = rt::testing::FindWindow(row.definition().id)) window->close();
  });
  procedures::INFO();
  rt::testing::SetIdleHook({});
  return saved;
}

// Values as a user would see them: a few results, the search strings typed.
void FillIn(SampleVariables& v) {
  using samples::AddRow;
  AddRow(v.results, "BABA", "BABASHIPA", "1234-5678-9012-3456", "UPGRADABLE DOT MATRIX MONITOR");
  AddRow(v.results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "COMMUNICATION SOURCEWINDOW KIT");
  AddRow(v.results, "KIDO", "KIDOPIRXOH", "5120-8836-1009-6644", "ZEBRA QUARTZ 42");
  v.found = 3;
  std::strcpy(v.strings[0], "zebra");
  std::strcpy(v.strings[1], "quartz");
  v.records = 100'000'000;
  samples::Fill(v.lastRecord, sizeof v.lastRecord, "ZEBRA QUARTZ 42");
}

}  // namespace

QString PictureName(std::string_view windowId) {
  const std::string_view label = windowId.substr(windowId.rfind('$') + 1);
  return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())) + QStringLiteral(".png");
}

std::vector<QString> RenderWindows(const QDir& out) {
  SampleVariables variables;
  FillIn(variables);
  std::vector<QString> files;
  for (const windows::CatalogRow& row : windows::CatalogRows()) {
    const bool drawnByItsProcedure = row.definition().id == windows::info_window::kId;
    const auto file = drawnByItsProcedure ? RenderInfo(out, row) : RenderSample(out, row, variables);
    if (file) files.push_back(*file);
  }
  return files;
}

}  // namespace fleetscan::tools
