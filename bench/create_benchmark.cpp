// fleetscan create against a plain buffered write loop of the same bytes,
// both made durable at the end as the build's file is.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/bench_support.h"

namespace fleetscan::bench {

namespace {

bench::ScratchFolder& Folder() {
  static bench::ScratchFolder folder;
  return folder;
}

// The bytes each build left on disk (data file and key), for the plain loop.
std::map<std::int64_t, std::uintmax_t>& BytesBuilt() {
  static std::map<std::int64_t, std::uintmax_t> bytes;
  return bytes;
}

void BM_FleetscanCreate(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    Folder().Empty();
    state.ResumeTiming();
    if (!bench::RunFleetscanCreate(Folder().Path() / "DEMOFILE.DAT", records)) {
      state.SkipWithError("fleetscan create failed");
      return;
    }
  }
  BytesBuilt()[records] = Folder().Bytes();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BytesBuilt()[records]));
  Folder().Empty();
}

// Writes as many bytes as the build of the same count, 69 at a time
// through the C library's buffer, then flushes them to the disk.
void BM_PlainWrite(benchmark::State& state) {
  const std::uintmax_t bytes = BytesBuilt()[state.range(0)];
  if (bytes == 0) {
    state.SkipWithError("needs BM_FleetscanCreate of the same count first");
    return;
  }
  char record[69];
  std::memset(record, 'X', sizeof record);
  for (auto _ : state) {
    state.PauseTiming();
    Folder().Empty();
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

void Counts(benchmark::internal::Benchmark* b) {
  b->Arg(1'000'000)->Arg(10'000'000)->Iterations(1)->Repetitions(3)->UseRealTime()
      ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_FleetscanCreate)->Apply(Counts);
BENCHMARK(BM_PlainWrite)->Apply(Counts);

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* records : {"1000000", "10000000"}) {
    reporter.PrintRatio(std::string("fleetscan create / plain write, ") + records + " records",
                        std::string("BM_FleetscanCreate/") + records,
                        std::string("BM_PlainWrite/") + records, "within 3x");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
