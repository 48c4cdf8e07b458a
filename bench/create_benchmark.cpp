// fleetscan create, on every core and on two, against a plain buffered
// write loop of the same bytes and against dd writing as many bytes from
// /dev/zero, all made durable at the end as the build's file is; the
// build's peak memory; and the cost of opening the file it made. The
// repetitions of all of them are interleaved at random (side by side), so
// that the load of other work on the machine falls on each alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::bench {

namespace {

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder;
  return folder;
}

// Empties the folder and waits until the file system has done with what
// was removed: on a file system mounted with "discard", freeing the blocks
// of the files removed is part of the next journal commit, and the next
// fdatasync, whichever round makes it, would pay for the round before.
void EmptyAndSettle() {
  Folder().Empty();
  const int fd = ::open(Folder().Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// The bytes a build of `records` leaves on disk: the data file (a 40-byte
// header and 69 bytes a record) and its key (22 bytes and 8 a record).
// Known beforehand, so that the loops need not run after a build; each
// build checks it.
std::uintmax_t BytesBuilt(std::int64_t records) {
  return 62 + 77 * static_cast<std::uintmax_t>(records);
}

// fleetscan create on the cores `cpus` ("" for all of them, the threads
// chosen automatically).
void Create(benchmark::State& state, const std::string& cpus) {
  const std::int64_t records = state.range(0);
  long peakKilobytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyAndSettle();
    state.ResumeTiming();
    if (!bench::RunFleetscanCreate(Folder().Path() / "DEMOFILE.DAT", records, &peakKilobytes,
                                   cpus)) {
      state.SkipWithError("fleetscan create failed");
      return;
    }
  }
  if (Folder().Bytes() != BytesBuilt(records)) {
    state.SkipWithError("the build left other bytes than the loops write");
    return;
  }
  // The whole process's peak: the driver, the record generator, the program.
  state.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BytesBuilt(records)));
  Folder().Empty();
}

void BM_FleetscanCreate(benchmark::State& state) { Create(state, ""); }
void BM_FleetscanCreateTwoCores(benchmark::State& state) { Create(state, "0,1"); }

// Writes as many bytes as the build of the same count, 69 at a time
// through the C library's buffer, then flushes them to the disk.
void BM_PlainWrite(benchmark::State& state) {
  const std::uintmax_t bytes = BytesBuilt(state.range(0));
  char record[69];
  std::memset(record, 'X', sizeof record);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyAndSettle();
    state.ResumeTiming();
    std::FILE* out = std::fopen((Folder().Path() / "plain.dat").c_str(), "wb");
    if (out == nullptr) {
      state.SkipWithError("cannot create the plain file");
      return;
    }
    for (std::uintmax_t written = 0; written < bytes; written += sizeof record) {
      std::fwrite(record, 1, std::min<std::uintmax_t>(sizeof record, bytes - written), out);
    }
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  Folder().Empty();
}

// dd from /dev/zero of as many bytes as the build of the same count, in
// blocks of 1 MiB, ending with fdatasync.
void BM_Dd(benchmark::State& state) {
  const std::uintmax_t bytes = BytesBuilt(state.range(0));
  const std::string out = "of=" + (Folder().Path() / "dd.dat").string();
  for (auto _ : state) {
    state.PauseTiming();
    EmptyAndSettle();
    state.ResumeTiming();
    if (!bench::RunProgram("dd", {"if=/dev/zero", out, "bs=1M", "iflag=count_bytes",
                                  "count=" + std::to_string(bytes), "conv=fdatasync"})) {
      state.SkipWithError("dd failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  Folder().Empty();
}

// Opening the file a build of the count made and asking for its count:
// the header alone, whatever the count.
void BM_OpenFile(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  Folder().Empty();
  const std::string name = (Folder().Path() / "DEMOFILE.DAT").string();
  if (!bench::RunFleetscanCreate(name, records)) {
    state.SkipWithError("fleetscan create failed");
    return;
  }
  rt::DemoFile file(name);
  for (auto _ : state) {
    rt::OpenFile(file, rt::kReadWriteDenyWrite);
    if (rt::RecordCount(file) != static_cast<std::uint32_t>(records)) {
      state.SkipWithError(rt::LastErrorText(file).c_str());
      return;
    }
    rt::CloseFile(file);
  }
  Folder().Empty();
}

double Max(const std::vector<double>& runs) { return *std::max_element(runs.begin(), runs.end()); }

void Rounds(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(5)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", Fastest)
      ->ComputeStatistics("max", Max)
      ->ReportAggregatesOnly(true);
}
void Counts(benchmark::internal::Benchmark* b) {
  b->Arg(1'000'000)->Arg(10'000'000)->Apply(Rounds);
}
BENCHMARK(BM_FleetscanCreate)->Apply(Counts);
BENCHMARK(BM_FleetscanCreateTwoCores)->Arg(10'000'000)->Apply(Rounds);
BENCHMARK(BM_PlainWrite)->Apply(Counts);
BENCHMARK(BM_Dd)->Apply(Counts);
BENCHMARK(BM_OpenFile)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);

// The ratio reporter, which keeps the medians, also keeping the minima, so
// that each ratio is given for both.
class MinAndMedianReporter : public bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "min" && run.aggregate_name != "max") continue;
      const std::string& args = run.run_name.args;
      auto& into = run.aggregate_name == "min" ? minima_ : maxima_;
      into[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  // The noise: how far the slowest of a benchmark's rounds lies from its
  // fastest, the same program on the same bytes.
  void PrintSpread(const std::string& name) const {
    const auto a = maxima_.find(name), b = minima_.find(name);
    if (a == maxima_.end() || b == minima_.end() || b->second == 0) return;
    std::printf("spread of %s, slowest over fastest round: %.2fx\n", name.c_str(),
                a->second / b->second);
  }

  // The median ratio as RatioReporter prints it, then the ratio of minima.
  void PrintRatios(const std::string& label, const std::string& numerator,
                   const std::string& denominator, const std::string& target) const {
    PrintRatio(label + " (medians)", numerator, denominator, target);
    const auto a = minima_.find(numerator), b = minima_.find(denominator);
    if (a == minima_.end() || b == minima_.end() || b->second == 0) return;
    std::printf("%s (minima): %.3f ms / %.3f ms = %.2fx (target %s)\n", label.c_str(),
                a->second * 1e3, b->second * 1e3, a->second / b->second, target.c_str());
  }

 private:
  std::map<std::string, double> minima_;
  std::map<std::string, double> maxima_;
};

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  InitializeSideBySide(argc, argv);
  MinAndMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* records : {"1000000", "10000000"}) {
    reporter.PrintRatios(std::string("fleetscan create / plain write, ") + records + " records",
                        std::string("BM_FleetscanCreate/") + records,
                        std::string("BM_PlainWrite/") + records, "within 3x");
    reporter.PrintRatios(
        std::string("fleetscan create / dd conv=fdatasync, ") + records + " records",
        std::string("BM_FleetscanCreate/") + records, std::string("BM_Dd/") + records,
        std::string(records) == "10000000" ? "within 1.5x" : "within 2x");
  }
  reporter.PrintRatios("fleetscan create on two cores (taskset -c 0,1) / dd conv=fdatasync, "
                       "10000000 records",
                       "BM_FleetscanCreateTwoCores/10000000", "BM_Dd/10000000", "within 3x");
  for (const char* name : {"BM_FleetscanCreate/10000000", "BM_FleetscanCreateTwoCores/10000000",
                           "BM_Dd/10000000"}) {
    reporter.PrintSpread(name);
  }
  reporter.PrintRatio("open at 10000000 records / open at 1000000 records", "BM_OpenFile/10000000",
                      "BM_OpenFile/1000000", "about 1x");
  benchmark::Shutdown();
  return 0;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
