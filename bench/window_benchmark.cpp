// The procedures through their windows, offscreen, driven as a user drives
// them: a 1,000,000- and a 10,000,000-record build through CREATOR's window
// (the gauge set on every record), with the GUI thread's longest block,
// against fleetscan create of the same count; VESKO's first
// nine for "E" on a 1,000- and a 10,000,000-record file, from the call (the
// file's open included) to the list; and the GUI thread's longest block
// while VESKO scans a 30,000,000-record file whole for a string it lacks.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "procedures/creator.h"
#include "procedures/search.h"
#include "runtime/gui/runtime.h"
#include "runtime/gui/testing.h"
#include "tests/support/window_driver.h"
#include "windows/catalog.h"
#include "windows/creator_window.h"
#include "windows/search_parameters.h"
#include "windows/search_results.h"

namespace fleetscan::bench {

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ScriptedUser;
namespace creator = windows::creator_window;
namespace parameters = windows::search_parameters;
namespace results = windows::search_results;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder;
  return folder;
}

// Runs the benchmark's work in `folder` as the current folder.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// The longest gap between two ticks of a 1 ms timer on the GUI thread while
// it is watched: the GUI thread's longest block.
class GuiBlockWatch {
 public:
  GuiBlockWatch() {
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    ticks_.start(1);
    sinceTick_.start();
  }
  void Stop() {
    Tick();
    ticks_.stop();
  }
  double LongestMs() const { return longest_ / 1e6; }

 private:
  void Tick() {
    longest_ = std::max(longest_, sinceTick_.nsecsElapsed());
    sinceTick_.restart();
  }
  QTimer ticks_;
  QElapsedTimer sinceTick_;
  qint64 longest_ = 0;
};

// From "&Build" to the closing message, and the GUI thread's longest block
// meanwhile.
void BM_CreatorWindow(benchmark::State& state) {
  const std::string records = std::to_string(state.range(0));
  const InFolder in(Folder().Path());
  double longestGapMs = 0;
  for (auto _ : state) {
    Folder().Empty();
    Clock::time_point start, shown;
    GuiBlockWatch watch;
    ScriptedUser user;
    user.OnMessage([&](const testsupport::Message&) {
      shown = Clock::now();
      watch.Stop();
    });
    user.Type(creator::kId, creator::kRecordsEntry, records)
        .Type(creator::kId, creator::kLastRecordTextEntry, "ZEBRA QUARTZ 42")
        .Then([&] {
          watch.Start();
          start = Clock::now();
        })
        .Click(creator::kId, creator::kBuildButton)
        .Click(creator::kId, creator::kExitButton);
    // The program alone: the test's record of every gauge value (a million
    // and more) is no part of it.
    rt::testing::SetPropertyHook({});
    procedures::CREATOR();
    if (user.Messages().size() != 1 || user.Messages()[0].text.find("You now created") != 0) {
      state.SkipWithError("the build did not succeed");
      break;
    }
    state.SetIterationTime(SecondsBetween(start, shown));
    longestGapMs = std::max(longestGapMs, watch.LongestMs());
  }
  state.counters["longest_gui_block_ms"] = longestGapMs;
  Folder().Empty();
}

void BM_FleetscanCreate(benchmark::State& state) {
  for (auto _ : state) {
    Folder().Empty();
    const Clock::time_point start = Clock::now();
    if (!bench::RunFleetscanCreate(Folder().Path() / "DEMOFILE.DAT", state.range(0))) {
      state.SkipWithError("fleetscan create failed");
      break;
    }
    state.SetIterationTime(SecondsBetween(start, Clock::now()));
  }
  Folder().Empty();
}

// A data file of that many records for the searches, made once.
const bench::ScratchFolder& SearchFolder(std::int64_t records) {
  static std::map<std::int64_t, bench::ScratchFolder> folders;
  auto [found, made] = folders.try_emplace(records);
  if (made && !bench::RunFleetscanCreate(found->second.Path() / "DEMOFILE.DAT", records)) {
    std::fprintf(stderr, "cannot make a file of %lld records\n", static_cast<long long>(records));
  }
  return found->second;
}

// From the press of "&Fleetscan" (the call) to the first nine for "E" in
// the list: the open of the file, the parameters typed at once, the scans.
void BM_VeskoFirstNine(benchmark::State& state) {
  const InFolder in(SearchFolder(state.range(0)).Path());
  for (auto _ : state) {
    Clock::time_point listed;
    std::size_t rows = 0;
    ScriptedUser user;
    user.Type(parameters::kId, parameters::kString1Entry, "E")
        .Click(parameters::kId, parameters::kOkButton)
        .Then([&] {
          listed = Clock::now();
          rows = static_cast<std::size_t>(
              testsupport::Require<QWidget>(results::kId, results::kFoundCountField).property("text").toInt());
        })
        .Click(results::kId, results::kExitButton);
    const Clock::time_point start = Clock::now();
    procedures::VESKO();
    if (!user.Messages().empty() || rows != 9) {
      state.SkipWithError(user.Messages().empty() ? "not nine found" : user.Messages()[0].text.c_str());
      break;
    }
    state.SetIterationTime(SecondsBetween(start, listed));
  }
}

// A whole-file scan for a string no record holds: the time from "&OK" to
// the list, and the longest gap between two ticks of a 1 ms timer on the
// GUI thread meanwhile (the GUI thread's longest block).
void BM_VeskoLongScanGuiBlock(benchmark::State& state) {
  const InFolder in(SearchFolder(state.range(0)).Path());
  double longestGapMs = 0;
  std::string figures;
  for (auto _ : state) {
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.nsecsElapsed());
      sinceTick.restart();
    });
    Clock::time_point start, listed;
    ScriptedUser user;
    user.Type(parameters::kId, parameters::kString1Entry, "QXJQXJ")
        .Then([&] {
          ticks.start(1);
          sinceTick.start();
          start = Clock::now();
        })
        .Click(parameters::kId, parameters::kOkButton)
        .Then([&] {
          listed = Clock::now();
          longest = std::max(longest, sinceTick.nsecsElapsed());
          ticks.stop();
          figures = testsupport::Require<QLabel>(results::kId, results::kFiguresLine).text().toStdString();
        })
        .Click(results::kId, results::kExitButton);
    procedures::VESKO();
    state.SetIterationTime(SecondsBetween(start, listed));
    longestGapMs = std::max(longestGapMs, longest / 1e6);
  }
  state.counters["longest_gui_block_ms"] = longestGapMs;
  std::printf("figures line shown: %s\n", figures.c_str());
}

BENCHMARK(BM_CreatorWindow)->Arg(1'000'000)->Arg(10'000'000)->Iterations(1)->Repetitions(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetscanCreate)->Arg(1'000'000)->Arg(10'000'000)->Iterations(1)->Repetitions(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

BENCHMARK(BM_VeskoFirstNine)->Arg(1'000)->Arg(10'000'000)->Iterations(10)->Repetitions(5)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_VeskoLongScanGuiBlock)->Arg(30'000'000)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  rt::UseWindowCatalog(windows::ProgramWindows());
  // The window's build and the command line's side by side.
  InitializeSideBySide(argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* records : {"1000000", "10000000"}) {
    reporter.PrintRatio(std::string("CREATOR window / fleetscan create, ") + records + " records",
                        std::string("BM_CreatorWindow/") + records, std::string("BM_FleetscanCreate/") + records,
                        "at most 1.2x");
  }
  reporter.PrintRatio("VESKO first nine for \"E\", open included, 10000000 / 1000 records",
                      "BM_VeskoFirstNine/10000000", "BM_VeskoFirstNine/1000", "no growth with the file");
  benchmark::Shutdown();
  return 0;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
