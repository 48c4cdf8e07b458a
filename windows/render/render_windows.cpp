// render-windows OUTDIR: draws each of the five windows, bound to sample
// values, into OUTDIR/<window id>.png, without a display, so that anyone can
// look at them.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "windows/render/sample_bindings.h"

namespace fleetscan::windows {

namespace {

using rt::testing::SampleVariables;

void Settle(int ms) {
  QEventLoop wait;
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  wait.exec();
}

bool Save(const QDir& out, std::string_view windowId) {
  Settle(50);  // the gauge shows its latest value within a frame
  QWidget* window = rt::testing::FindWindow(windowId);
  const QString file = out.filePath(QString::fromLatin1(windowId.data(), static_cast<qsizetype>(windowId.size())) + ".png");
  if (window == nullptr || !window->grab().save(file)) {
    std::fprintf(stderr, "render-windows: cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// Binds, opens and draws one window; `sample` sets what it shows beyond
// its variables.
bool Render(const QDir& out, std::string_view windowId, SampleVariables& variables,
            const std::function<void()>& sample) {
  const rt::WindowHandle handle = rt::testing::BindSample(windowId, variables);
  rt::OpenWindow(handle);
  sample();
  const bool saved = Save(out, windowId);
  rt::ReleaseWindow(handle);
  return saved;
}

// Values as a user would see them: a few results, the search strings typed.
void FillIn(SampleVariables& v) {
  using rt::testing::AddRow;
  AddRow(v.results, "BABA", "BABASHIPA", "1234-5678-9012-3456", "UPGRADABLE DOT MATRIX MONITOR");
  AddRow(v.results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "COMMUNICATION SOURCEWINDOW KIT");
  AddRow(v.results, "KIDO", "KIDOPIRXOH", "5120-8836-1009-6644", "ZEBRA QUARTZ 42");
  v.found = 3;
  std::strcpy(v.strings[0], "zebra");
  std::strcpy(v.strings[1], "quartz");
  v.records = 500;
  rt::testing::Fill(v.lastRecord, sizeof v.lastRecord, "ZEBRA QUARTZ 42");
  rt::testing::Fill(
      v.info, sizeof v.info,
      "This simple demo shows how easy it is to integrate the Fleetscan text retrieval kit with "
      "Tessaro for Windows. It uses a gauge VBX and Fleetscan. First create a random file with "
      "Create then choose Fleetscan to do some searching. See Read.me for more info. Have fun!!!");
}

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-windows OUTDIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "render-windows: cannot make %s\n", argv[1]);
    return 1;
  }

  SampleVariables variables;
  FillIn(variables);
  const struct {
    std::string_view windowId;
    std::function<void()> sample;
  } shots[] = {
      {"$APPWIN", [] {}},
      {"VESKO$SKREL", [] {
         rt::SelectControl(1, 3);
         rt::SetControlProperty(2, "VALUE", 40);
       }},
      {"VESKO$SPWIN", [] {}},
      {"CREATOR$CREWIN", [] { rt::SetControlProperty(10, "value", 40); }},
      {"INFO$INFWIN", [] {}},
  };
  bool ok = true;
  for (const auto& shot : shots) ok &= Render(out, shot.windowId, variables, shot.sample);
  return ok ? 0 : 1;
}

}  // namespace fleetscan::windows

int main(int argc, char** argv) { return fleetscan::windows::Main(argc, argv); }
