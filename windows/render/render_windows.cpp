// render-windows OUTDIR: draws each of the five windows, bound to sample
// values, into OUTDIR/<window id>.png, without a display, so that anyone can
// look at them.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstring>

#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "runtime/queue.h"
#include "windows/catalog.h"

namespace {

struct ResultRow {
  char code[4];
  char name[15];
  char number[20];
  char purch[30];
  std::string_view Field(std::size_t column) const {
    switch (column) {
      case 0: return {code, sizeof code};
      case 1: return {name, sizeof name};
      case 2: return {number, sizeof number};
      default: return {purch, sizeof purch};
    }
  }
};

void Fill(char* field, std::size_t width, std::string_view text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

void Add(rt::Queue<ResultRow>& queue, std::string_view code, std::string_view name,
         std::string_view number, std::string_view purch) {
  ResultRow& row = queue.buffer;
  Fill(row.code, sizeof row.code, code);
  Fill(row.name, sizeof row.name, name);
  Fill(row.number, sizeof row.number, number);
  Fill(row.purch, sizeof row.purch, purch);
  rt::QueueAdd(queue);
}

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

// Binds, opens and draws one window; `sample` sets what it shows.
template <typename Sample>
bool Render(const QDir& out, rt::BindKind kind, std::string_view windowId,
            std::initializer_list<rt::Bound> variables, Sample sample) {
  rt::WindowHandle handle = 0;
  rt::BindWindow(kind, handle, windows::kModuleId, windowId, variables);
  rt::OpenWindow(handle);
  sample();
  const bool saved = Save(out, windowId);
  rt::ReleaseWindow(handle);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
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

  bool ok = Render(out, rt::kBindFrame, "$APPWIN", {}, [] {});

  rt::Queue<ResultRow> results;
  Add(results, "BABA", "BABASHIPA", "1234-5678-9012-3456", "UPGRADABLE DOT MATRIX MONITOR");
  Add(results, "WEGU", "WEGULOUWEWANGO", "9999-1000-4242-7310", "COMMUNICATION SOURCEWINDOW KIT");
  Add(results, "KIDO", "KIDOPIRXOH", "5120-8836-1009-6644", "ZEBRA QUARTZ 42");
  std::int32_t found = 3;
  ok &= Render(out, rt::kBindWindow, "VESKO$SKREL", {rt::QueueRef(results), rt::LongRef(found)}, [] {
    rt::SelectControl(1, 3);
    rt::SetControlProperty(2, "VALUE", 40);
  });

  std::array<char[31], 4> strings{};
  std::strcpy(strings[0], "zebra");
  std::strcpy(strings[1], "quartz");
  ok &= Render(out, rt::kBindWindow, "VESKO$SPWIN",
               {rt::ZTextRef(strings[0], 31), rt::ZTextRef(strings[1], 31),
                rt::ZTextRef(strings[2], 31), rt::ZTextRef(strings[3], 31)},
               [] {});

  std::int32_t records = 500;
  char lastRecord[30];
  Fill(lastRecord, sizeof lastRecord, "ZEBRA QUARTZ 42");
  ok &= Render(out, rt::kBindWindow, "CREATOR$CREWIN",
               {rt::LongRef(records), rt::FixedTextRef(lastRecord, sizeof lastRecord)},
               [] { rt::SetControlProperty(10, "value", 40); });

  char info[300];
  Fill(info, sizeof info,
       "This simple demo shows how easy it is to integrate the Fleetscan text retrieval kit with "
       "Tessaro for Windows. It uses a gauge VBX and Fleetscan. First create a random file with "
       "Create then choose Fleetscan to do some searching. See Read.me for more info. Have fun!!!");
  ok &= Render(out, rt::kBindWindow, "INFO$INFWIN", {rt::FixedTextRef(info, sizeof info)}, [] {});
  return ok ? 0 : 1;
}
