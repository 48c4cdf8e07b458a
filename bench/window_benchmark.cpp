// The procedures through their windows, offscreen: a 1,000,000-record build
// through CREATOR's window (the gauge set on every record) against
// fleetscan create of the same count, and VESKO's first batch of nine for
// "E" on a small and on a 10,000,000-record file, from "&OK" to the list.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "procedures/creator.h"
#include "procedures/vesko.h"
#include "runtime/gui/testing.h"

namespace fleetscan::bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void TypeInto(const char* windowId, rt::Equate entry, const std::string& text) {
  auto* field = qobject_cast<QLineEdit*>(rt::testing::FindControl(windowId, entry));
  field->setFocus();
  QTest::keyClicks(field, QString::fromLatin1(text.c_str()));
}

void Click(const char* windowId, rt::Equate button) {
  QTest::mouseClick(rt::testing::FindControl(windowId, button), Qt::LeftButton);
}

// Answers every message box and notes when the last one was shown.
class Messages {
 public:
  Messages() {
    rt::testing::SetMessageHook([this](QMessageBox& box) {
      shown_ = Clock::now();
      texts_.push_back(box.text().toStdString());
      box.buttons().value(0)->click();
    });
  }
  ~Messages() { rt::testing::SetMessageHook({}); }
  Clock::time_point Shown() const { return shown_; }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  Clock::time_point shown_;
  std::vector<std::string> texts_;
};

// Runs `steps` one per wait of the procedure's loops.
class Steps {
 public:
  explicit Steps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    rt::testing::SetIdleHook([this] {
      if (next_ < steps_.size()) steps_[next_++]();
    });
  }
  ~Steps() { rt::testing::SetIdleHook({}); }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder;
  return folder;
}

void BM_CreatorWindow(benchmark::State& state) {
  const std::string records = std::to_string(state.range(0));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Folder().Path());
  for (auto _ : state) {
    Folder().Empty();
    Messages messages;
    Clock::time_point start;
    constexpr const char* kWindow = "CREATOR$CREWIN";
    Steps steps({[&] {
                   TypeInto(kWindow, 2, records);
                   TypeInto(kWindow, 5, "ZEBRA QUARTZ 42");
                   start = Clock::now();
                   Click(kWindow, 8);
                 },
                 [&] { Click(kWindow, 9); }});
    procedures::CREATOR();
    if (messages.Texts().size() != 1 || messages.Texts()[0].find("You now created") != 0) {
      state.SkipWithError("the build did not succeed");
      break;
    }
    state.SetIterationTime(SecondsBetween(start, messages.Shown()));
  }
  Folder().Empty();
  std::filesystem::current_path(previous);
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

void BM_VeskoFirstBatch(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(SearchFolder(state.range(0)).Path());
  for (auto _ : state) {
    Messages messages;
    Clock::time_point start, listed;
    Steps steps({[&] {
                   TypeInto("VESKO$SPWIN", 1, "E");
                   start = Clock::now();
                   Click("VESKO$SPWIN", 13);
                 },
                 [&] {
                   listed = Clock::now();
                   Click("VESKO$SKREL", 6);
                 }});
    procedures::VESKO();
    if (!messages.Texts().empty()) {
      state.SkipWithError(messages.Texts()[0].c_str());
      break;
    }
    state.SetIterationTime(SecondsBetween(start, listed));
  }
  std::filesystem::current_path(previous);
}

BENCHMARK(BM_CreatorWindow)->Arg(1'000'000)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetscanCreate)->Arg(1'000'000)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
// A fixed number of searches: each call opens the file, which checks its
// key whole, and that (not timed) grows with the file.
BENCHMARK(BM_VeskoFirstBatch)->Arg(1'000)->Arg(10'000'000)->Iterations(10)->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("CREATOR window / fleetscan create, 1000000 records",
                      "BM_CreatorWindow/1000000", "BM_FleetscanCreate/1000000", "at most 1.3x");
  reporter.PrintRatio("VESKO first batch for \"E\", 10000000 / 1000 records",
                      "BM_VeskoFirstBatch/10000000", "BM_VeskoFirstBatch/1000",
                      "no growth with the file");
  benchmark::Shutdown();
  return 0;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
