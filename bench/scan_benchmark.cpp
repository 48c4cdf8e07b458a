// The scan's speed against the speed of reading the file, all measured in
// one run. Builds a demo data file of 10,000,000 records (--records=N for
// another count; --file=PATH scans a file that exists) whose last record
// holds "ZEBRA QUARTZ 42", then, with the file in the page cache, measures
// (bench/run-scan-benchmark runs it and draws the chart of the figures):
//   baselines: a read() loop in 32,640-byte chunks (the old scan's), one in
//     1 MiB chunks, pread on as many threads as the scan uses, and
//     rg -F -i -a where installed;
//   queries (1) to (6), the first match each, on one thread and on the
//     threads chosen automatically, and (7) "e" with every match listed;
//   the search window's first nine for "E", as nine SCANFILE calls and as
//     one session, against the old scan's nine reads;
// (1) and (3) also on 2, 4 and 8 threads, for the chart of speed against
// threads (--chart-data=PATH writes its figures as CSV);
// then the same automatic scans on two cores (the program runs itself under
// taskset -c 0,1), the peak memory of a process that only scans, and a scan
// of the file out of the page cache (evicted, checked with mincore) against
// dd bs=1M. Every speed is printed as a ratio, min and median of the runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "procedures/demo_build.h"
#include "runtime/core/random.h"
#include "runtime/core/texts.h"
#include "runtime/datafile/datafile.h"
#include "searchkit/isa.h"
#include "layout/file_identity.h"
#include "reading/full_read.h"
#include "layout/geometry.h"
#include "layout/header.h"
#include "layout/layout.h"
#include "searchkit/pattern.h"
#include "searchkit/scan_session.h"
#include "searchkit/scanfile.h"
#include "tests/support/temporary_folder.h"

namespace fleetscan::bench {

namespace {

struct Query {
  const char* name;
  const char* strings[4];
  searchkit::ScanMode mode;
  bool every;  // list every match, not only the first
};

// Strings 2 to 4 repeat string 1 where a query has fewer, as callers do.
const Query kQueries[] = {
    {"(1) \"zebra quartz 42\" folded", {"zebra quartz 42", "zebra quartz 42", "zebra quartz 42", "zebra quartz 42"}, searchkit::ScanMode::kFolded, false},
    {"(2) \"ewangoz\" folded", {"ewangoz", "ewangoz", "ewangoz", "ewangoz"}, searchkit::ScanMode::kFolded, false},
    {"(3) \"note\" folded", {"note", "note", "note", "note"}, searchkit::ScanMode::kFolded, false},
    {"(4) \" quartz 42\" folded", {" quartz 42", " quartz 42", " quartz 42", " quartz 42"}, searchkit::ScanMode::kFolded, false},
    {"(5) \"e\" \"zebra\" \"quartz\" \"42\" folded", {"e", "zebra", "quartz", "42"}, searchkit::ScanMode::kFolded, false},
    {"(6) \"zebra quartz 42\" exact", {"zebra quartz 42", "zebra quartz 42", "zebra quartz 42", "zebra quartz 42"}, searchkit::ScanMode::kExact, false},
    {"(7) \"e\" folded, every match", {"e", "e", "e", "e"}, searchkit::ScanMode::kFolded, true},
};
constexpr int kWholeFileQueries = 6;  // (1) to (6)
constexpr int kAbsentQuery = 2;       // (3): "note" is in no record

constexpr const char* kRead32K = "read() 32,640-byte chunks";
constexpr const char* kRead1M = "read() 1 MiB chunks";
constexpr const char* kPread = "pread() on the scan's threads";
constexpr const char* kNineCalls = "first nine \"E\": nine SCANFILE calls";
constexpr const char* kNineSession = "first nine \"E\": one session";
constexpr const char* kNineOld = "first nine \"E\": the old scan's reads";
constexpr int kRuns = 5;

std::string gFile;
std::uint64_t gFileSize = 0;
layout::Geometry gGeometry;
unsigned gThreads = 1;  // as the automatic choice has it for this file

std::string SerialName(const Query& q) { return std::string(q.name) + ", 1 thread"; }
std::string AutoName(const Query& q) { return std::string(q.name) + ", automatic threads"; }
std::string ThreadsName(const Query& q, unsigned threads) {
  return std::string(q.name) + ", " + std::to_string(threads) + " threads";
}

// The chart's lines: (1) and (3) on these thread counts besides 1 and the
// automatic choice.
constexpr int kChartQueries[] = {0, kAbsentQuery};
constexpr unsigned kChartThreads[] = {2, 4, 8};

void ReadLoop(benchmark::State& state, std::size_t chunk) {
  std::vector<unsigned char> buffer(chunk);
  for (auto _ : state) {
    const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t got; (got = read(fd, buffer.data(), chunk)) > 0;) total += static_cast<std::uint64_t>(got);
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFileSize));
}

// Each thread reads every gThreads-th 512 KiB piece of the file.
void AggregatePread(benchmark::State& state) {
  constexpr std::size_t kPiece = 512 * 1024;
  for (auto _ : state) {
    const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < gThreads; ++t) {
      threads.emplace_back([fd, t] {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece]);
        for (std::uint64_t at = t * kPiece; at < gFileSize; at += gThreads * kPiece) {
          benchmark::DoNotOptimize(pread(fd, buffer.get(), kPiece, static_cast<off_t>(at)));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFileSize));
}

// One session: the first match, or every match for (7). Returns the last
// record and the count.
std::uint64_t RunQuery(const Query& q, unsigned threads, std::uint32_t& last) {
  const std::string_view strings[] = {q.strings[0], q.strings[1], q.strings[2], q.strings[3]};
  searchkit::ScanOptions options;
  options.threads = threads;
  searchkit::ScanSession session(gFile, strings, q.mode, 0, options);
  std::uint64_t count = 0;
  last = 0;
  while (const std::optional<std::uint32_t> record = session.Next()) {
    last = *record;
    ++count;
    if (!q.every) break;
  }
  if (session.status().failed()) std::fprintf(stderr, "%s\n", session.status().message.c_str());
  return count;
}

void Scan(benchmark::State& state, const Query& q, unsigned threads) {
  std::uint32_t last = 0;
  std::uint64_t count = 0;
  for (auto _ : state) count = RunQuery(q, threads, last);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFileSize));
  state.counters["record"] = last;
  state.counters["matches"] = static_cast<double>(count);
}

void NineCalls(benchmark::State& state) {
  for (auto _ : state) {
    std::uint32_t r = 0;
    for (int i = 0; i < 9; ++i) r = searchkit::SCANFILE(gFile.c_str(), "E", "E", "E", "E", "All", r);
    benchmark::DoNotOptimize(r);
  }
}

void NineSession(benchmark::State& state) {
  const std::string_view strings[] = {"E"};
  for (auto _ : state) {
    searchkit::ScanSession session(gFile, strings, searchkit::ScanMode::kFolded, 0);
    for (int i = 0; i < 9; ++i) benchmark::DoNotOptimize(session.Next());
  }
}

// The old scan's count of a chunk's bytes, one table, kept here as it was:
// the kit's own count has moved on, and the baseline must not move with it.
void OldCountKeys(const unsigned char* data, std::size_t n, unsigned char fold,
                  searchkit::ByteCounts& counts) {
  std::fill(std::begin(counts), std::end(counts), 0u);
  for (std::size_t i = 0; i < n; ++i) ++counts[data[i] | fold];
}

// What the old scan did for each of the nine: open, read the header, seek,
// read one 32,640-byte chunk and count its bytes to choose its probes; its
// few comparisons after that are left out, so this is a floor of its time.
void NineOld(benchmark::State& state) {
  const std::size_t chunk = gGeometry.WholeWindowBytes(layout::kMaxSlotLength);
  std::vector<unsigned char> buffer(chunk);
  searchkit::ByteCounts counts;
  for (auto _ : state) {
    for (std::uint32_t start = 0; start < 9; ++start) {
      const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      benchmark::DoNotOptimize(read(fd, buffer.data(), layout::kHeaderSize));
      lseek(fd, static_cast<off_t>(gGeometry.RecordOffset(start + 1)), SEEK_SET);
      const ssize_t got = read(fd, buffer.data(), chunk);
      OldCountKeys(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)), 0x20, counts);
      benchmark::DoNotOptimize(counts);
      close(fd);
    }
  }
}

// Keeps every run's time per iteration, in seconds, and what a scan found;
// shows the medians.
class RunTimes : public benchmark::ConsoleReporter {
 public:
  RunTimes() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> medians;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) {
        if (run.aggregate_name == "median") medians.push_back(run);
        continue;
      }
      const std::string& name = run.run_name.function_name;
      times_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      if (auto it = run.counters.find("record"); it != run.counters.end()) {
        found_[name] = "record " + std::to_string(static_cast<std::uint64_t>(it->second.value)) + ", " +
                       std::to_string(static_cast<std::uint64_t>(run.counters.at("matches").value)) +
                       " matches";
      }
    }
    if (!medians.empty()) ConsoleReporter::ReportRuns(medians);
  }
  const std::vector<double>* Times(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? nullptr : &it->second;
  }
  void Add(const std::string& name, double seconds) { times_[name].push_back(seconds); }
  std::string Found(const std::string& name) const {
    auto it = found_.find(name);
    return it == found_.end() ? "" : it->second;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::string> found_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Ratios of a over b, run by run in order where both ran as often, else of
// each against the other's median; min and median of them.
struct Ratio {
  double min = 0, median = 0;
  bool ok = false;
};
Ratio RatioOf(const std::vector<double>* a, const std::vector<double>* b) {
  Ratio r;
  if (a == nullptr || b == nullptr || a->empty() || b->empty()) return r;
  std::vector<double> ratios;
  const double bMedian = Median(*b);
  for (std::size_t i = 0; i < a->size(); ++i) {
    ratios.push_back((*a)[i] / (a->size() == b->size() ? (*b)[i] : bMedian));
  }
  r.min = *std::min_element(ratios.begin(), ratios.end());
  r.median = Median(ratios);
  r.ok = true;
  return r;
}

// "label  min x  median x  (target)": the time of a over the time of b (a
// speed-up where a is the baseline).
void PrintRatio(const RunTimes& t, const std::string& label, const std::string& a, const std::string& b,
                const std::string& target) {
  const Ratio r = RatioOf(t.Times(a), t.Times(b));
  if (!r.ok) {
    std::printf("  %-58s not measured\n", label.c_str());
    return;
  }
  std::printf("  %-58s min %6.2f  median %6.2f   %s\n", label.c_str(), r.min, r.median, target.c_str());
}

void PrintSpeed(const RunTimes& t, const std::string& name) {
  const std::vector<double>* times = t.Times(name);
  if (times == nullptr) return;
  const double median = Median(*times);
  std::printf("  %-58s %8.2f ms median %6.2f GB/s  %s\n", name.c_str(), median * 1e3,
              static_cast<double>(gFileSize) / median / 1e9, t.Found(name).c_str());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program as RunProgram does; its time in seconds and peak memory
// in KiB.
bool TimeProgram(const std::vector<std::string>& argv, double& seconds, long& peakKiB, int worstExit = 0,
                 bool quiet = true) {
  const auto start = std::chrono::steady_clock::now();
  const bool ran = RunProgram(argv[0], {argv.begin() + 1, argv.end()}, &peakKiB, worstExit, !quiet);
  seconds = SecondsSince(start);
  return ran;
}

// Builds the file in a child process, so that this one's peak memory is not
// the build's.
bool BuildFile(const std::string& path, std::int32_t records) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    rt::DemoFile file(path);
    char lastText[procedures::kLastRecordTextWidth];
    rt::AssignString(lastText, sizeof lastText, "ZEBRA QUARTZ 42", 15);
    const rt::Status failure = procedures::BuildDemoFile(file, records, lastText, [](std::int32_t) { return true; },
                                                         {.seed = 1});
    if (!failure.ok()) std::fprintf(stderr, "%s\n", failure.message().c_str());
    std::fflush(stderr);
    _exit(failure.ok() ? 0 : 1);
  }
  int status;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Slot length, data offset and size from the file itself; then the threads
// the automatic choice takes for it.
bool Measure(const std::string& path) {
  unsigned char header[layout::kHeaderSize];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const reading::FullRead headerRead = reading::ReadFull(fd, header, sizeof header, 0);
  layout::FileIdentity identity;
  const int checked = layout::ReadIdentity(fd, identity);
  close(fd);
  const layout::DecodedHeader decoded = layout::DecodeHeader(std::span(header, headerRead.got));
  if (headerRead.error != 0 || checked != 0 || !decoded.ok()) return false;
  gGeometry = decoded.geometry;
  gFileSize = static_cast<std::uint64_t>(identity.size);
  const std::string_view strings[] = {"x"};
  gThreads = searchkit::ScanSession(path, strings, searchkit::ScanMode::kFolded, 0).threads();
  return true;
}

// The share of the file's pages in the page cache, by mincore.
double ResidentShare(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  void* map = mmap(nullptr, gFileSize, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return -1;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((gFileSize + page - 1) / page);
  double share = -1;
  if (mincore(map, gFileSize, resident.data()) == 0) {
    std::size_t in = 0;
    for (unsigned char r : resident) in += r & 1;
    share = static_cast<double>(in) / static_cast<double>(resident.size());
  }
  munmap(map, gFileSize);
  return share;
}

// Drops the file from the page cache; returns the share left there.
double Evict(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  return ResidentShare(path);
}

void RegisterAll(bool twoCores) {
  auto add = [](const std::string& name, auto&& fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRuns)
        ->ReportAggregatesOnly(false);
  };
  add(kRead32K, [](benchmark::State& s) { ReadLoop(s, layout::kMaxSlotLength); });
  add(kPread, AggregatePread);
  if (!twoCores) {
    add(kRead1M, [](benchmark::State& s) { ReadLoop(s, 1 << 20); });
    for (const Query& q : kQueries) add(SerialName(q), [&q](benchmark::State& s) { Scan(s, q, 1); });
    for (const int i : kChartQueries) {
      for (const unsigned threads : kChartThreads) {
        const Query& q = kQueries[i];
        add(ThreadsName(q, threads), [&q, threads](benchmark::State& s) { Scan(s, q, threads); });
      }
    }
  }
  for (const Query& q : kQueries) add(AutoName(q), [&q](benchmark::State& s) { Scan(s, q, 0); });
  if (!twoCores) {
    add(kNineOld, NineOld);
    add(kNineCalls, NineCalls);
    add(kNineSession, NineSession);
  }
}

void PrintTwoCores(const RunTimes& t) {
  std::printf("\nOn two cores (taskset -c 0,1): automatic threads choose %u\n", gThreads);
  for (int i = 0; i < kWholeFileQueries; ++i) {
    PrintRatio(t, std::string("speed-up over the 32,640-byte loop: ") + kQueries[i].name, kRead32K,
               AutoName(kQueries[i]), "(target >= 1.6)");
  }
  PrintRatio(t, "for comparison, the speed-up of pread on those threads", kRead32K, kPread, "");
}

void PrintSummary(RunTimes& t, std::int32_t records) {
  std::printf("\n%d records, %.0f MB, slot length %u; %u automatic threads of %u cores; kernels: %s\n",
              records, static_cast<double>(gFileSize) / 1e6, gGeometry.slotLength, gThreads,
              std::thread::hardware_concurrency(), searchkit::ActiveInstructionSet());
  for (const char* name : {kRead32K, kRead1M, kPread}) PrintSpeed(t, name);
  for (const Query& q : kQueries) PrintSpeed(t, SerialName(q));
  for (const Query& q : kQueries) PrintSpeed(t, AutoName(q));
  for (const int i : kChartQueries) {
    for (const unsigned threads : kChartThreads) PrintSpeed(t, ThreadsName(kQueries[i], threads));
  }

  std::printf("\nOne thread: time over the baselines' (lower is faster)\n");
  for (int i = 0; i < kWholeFileQueries; ++i) {
    PrintRatio(t, std::string("vs 32,640-byte loop: ") + kQueries[i].name, SerialName(kQueries[i]), kRead32K,
               "(target <= 1.0)");
    PrintRatio(t, std::string("vs 1 MiB loop: ") + kQueries[i].name, SerialName(kQueries[i]), kRead1M,
               "(target <= 1.25)");
  }
  std::printf("\nAutomatic threads\n");
  for (int i = 0; i < kWholeFileQueries; ++i) {
    PrintRatio(t, std::string("speed-up over the 32,640-byte loop: ") + kQueries[i].name, kRead32K,
               AutoName(kQueries[i]), "(target >= 3.5)");
    PrintRatio(t, std::string("time over aggregate pread: ") + kQueries[i].name, AutoName(kQueries[i]), kPread,
               "(target <= 1.3)");
  }
  PrintRatio(t, "(7) every match over (3), the absent string", AutoName(kQueries[6]),
             AutoName(kQueries[kAbsentQuery]), "(target <= 3)");
  PrintRatio(t, "first nine: nine SCANFILE calls over the old reads", kNineCalls, kNineOld,
             "(target <= 1.1)");
  PrintRatio(t, "first nine: one session over the old reads", kNineSession, kNineOld, "(target <= 1.1)");

  // ripgrep, where installed, on (1) and (3).
  const char* const rgQueries[][2] = {{"rg (1)", "zebra quartz 42"}, {"rg (3)", "note"}};
  for (int i = 0; i < 2; ++i) {
    for (int run = 0; run < kRuns; ++run) {
      double seconds;
      long kiB;
      if (!TimeProgram({"rg", "-F", "-i", "-a", rgQueries[i][1], gFile}, seconds, kiB, 1)) break;
      t.Add(rgQueries[i][0], seconds);
    }
  }
  if (t.Times("rg (1)") == nullptr) {
    std::printf("  rg -F -i -a: not installed\n");
  } else {
    PrintRatio(t, "speed-up over rg -F -i -a: (1)", "rg (1)", AutoName(kQueries[0]), "(target >= 4)");
    PrintRatio(t, "speed-up over rg -F -i -a: (3)", "rg (3)", AutoName(kQueries[kAbsentQuery]),
               "(target >= 2)");
  }
}

// The chart's figures as CSV, one row a point: the series, its thread count
// (empty for a line of one figure, the baselines), the threads it names
// ("auto" for the automatic choice), and the median and best throughput
// in GB/s, file in the page cache. A comment line first gives the file and
// the machine, its load included.
bool WriteChartData(const RunTimes& t, const std::string& path) {
  std::FILE* csv = std::fopen(path.c_str(), "w");
  if (csv == nullptr) return false;
  // The machine's load says how far other work there may have moved the figures.
  double load = -1;
  getloadavg(&load, 1);
  std::fprintf(csv, "# %.0f MB in the page cache; %u cores, load average %.1f; automatic threads %u; kernels %s\n",
               static_cast<double>(gFileSize) / 1e6, std::thread::hardware_concurrency(), load, gThreads,
               searchkit::ActiveInstructionSet());
  std::fprintf(csv, "series,threads,label,median_gbps,best_gbps\n");
  auto row = [&](const std::string& series, const std::string& threads, const std::string& label,
                 const std::string& name) {
    const std::vector<double>* times = t.Times(name);
    if (times == nullptr || times->empty()) return;
    const double best = *std::min_element(times->begin(), times->end());
    std::fprintf(csv, "\"%s\",%s,%s,%.3f,%.3f\n", series.c_str(), threads.c_str(), label.c_str(),
                 static_cast<double>(gFileSize) / Median(*times) / 1e9, static_cast<double>(gFileSize) / best / 1e9);
  };
  for (const int i : kChartQueries) {
    const Query& q = kQueries[i];
    std::string series = q.name;
    for (char& c : series) c = c == '"' ? '\'' : c;  // CSV: quotes as apostrophes
    row(series, "1", "1", SerialName(q));
    for (const unsigned threads : kChartThreads) {
      row(series, std::to_string(threads), std::to_string(threads), ThreadsName(q, threads));
    }
    row(series, std::to_string(gThreads), "auto", AutoName(q));
  }
  row("read() loop, 32,640-byte chunks, 1 thread", "", "", kRead32K);
  row("rg -F -i -a (1)", "", "", "rg (1)");
  row("rg -F -i -a (3)", "", "", "rg (3)");
  return std::fclose(csv) == 0;
}

// The peak memory of a process that does nothing but scan, by running this
// program in that mode; it prints its own high-water mark (the parent's
// rusage would count this process's memory at the spawn).
void PrintPeakMemory(const char* self) {
  std::printf("\nPeak memory (VmHWM) of a process that only scans, threads included\n");
  std::fflush(stdout);
  const char* const modes[][2] = {{"none", "the process alone, no scan"},
                                  {"3", "(3) automatic threads"},
                                  {"7", "(7) every match, automatic threads"},
                                  {"3s", "(3) one thread"}};
  for (const auto& mode : modes) {
    double seconds;
    long kiB;
    TimeProgram({self, "--file=" + gFile, std::string("--peak-memory=") + mode[0], std::string("--label=") + mode[1]},
                seconds, kiB, 0, false);
  }
}

// Out of the page cache: each run evicts the file and checks that it went,
// then times dd bs=1M, evicts again and times the scan of (3).
void PrintColdScan() {
  std::printf("\nFile not in the page cache (POSIX_FADV_DONTNEED, checked with mincore)\n");
  std::vector<double> dd, scan;
  double worstResident = 0;
  for (int run = 0; run < 3; ++run) {
    worstResident = std::max(worstResident, Evict(gFile));
    double seconds;
    long kiB;
    if (!TimeProgram({"dd", "if=" + gFile, "of=/dev/null", "bs=1M"}, seconds, kiB)) return;
    dd.push_back(seconds);
    worstResident = std::max(worstResident, Evict(gFile));
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t last;
    RunQuery(kQueries[kAbsentQuery], 0, last);
    scan.push_back(SecondsSince(start));
  }
  std::printf("  resident before each run: at most %.1f%% of the file\n", worstResident * 100);
  std::printf("  dd bs=1M median %.0f ms, scan (3) median %.0f ms\n", Median(dd) * 1e3, Median(scan) * 1e3);
  const Ratio r = RatioOf(&scan, &dd);
  std::printf("  %-58s min %6.2f  median %6.2f   (target <= 1.1)\n", "scan (3) over dd bs=1M", r.min, r.median);
}

// --peak-memory=MODE: one scan, for PrintPeakMemory to measure.
int PeakMemoryChild(const std::string& mode, const std::string& label) {
  std::uint32_t last = 0;
  if (mode == "3") RunQuery(kQueries[kAbsentQuery], 0, last);
  if (mode == "3s") RunQuery(kQueries[kAbsentQuery], 1, last);
  if (mode == "7") RunQuery(kQueries[6], 0, last);
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kiB = -1;
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kiB) == 1) break;
  }
  if (status != nullptr) std::fclose(status);
  std::printf("  %-58s %6.1f MB   %s\n", label.c_str(), kiB / 1024.0, mode == "none" ? "" : "(target <= 16)");
  return 0;
}

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  std::int32_t records = 10'000'000;
  std::string existing, peakMode, peakLabel, chartData;
  bool twoCores = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0) {
      char* end;
      const long value = std::strtol(argv[i] + 10, &end, 10);
      if (*end != '\0' || value < 100 || value > INT32_MAX) {
        std::fprintf(stderr, "--records: a whole number from 100 to %d\n", INT32_MAX);
        return 2;
      }
      records = static_cast<std::int32_t>(value);
    } else if (std::strncmp(argv[i], "--file=", 7) == 0) {
      existing = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--peak-memory=", 14) == 0) {
      peakMode = argv[i] + 14;  // run by this program to measure the memory of a scan
    } else if (std::strncmp(argv[i], "--label=", 8) == 0) {
      peakLabel = argv[i] + 8;
    } else if (std::strncmp(argv[i], "--chart-data=", 13) == 0) {
      chartData = argv[i] + 13;
    } else if (std::strcmp(argv[i], "--two-cores") == 0) {
      twoCores = true;  // run by this program under taskset -c 0,1
    } else {
      rest.push_back(argv[i]);
    }
  }
  const testsupport::TemporaryFolder folder("scan-benchmark");
  if (existing.empty()) {
    gFile = folder.PathOf("DEMOFILE.DAT");
    std::printf("Building %d records...\n", records);
    std::fflush(stdout);
    if (!BuildFile(gFile, records)) {
      std::fprintf(stderr, "could not build the demo data file\n");
      return 2;
    }
  } else {
    gFile = existing;
  }
  if (!Measure(gFile)) {
    std::fprintf(stderr, "%s: not a demo data file\n", gFile.c_str());
    return 2;
  }
  if (!peakMode.empty()) return PeakMemoryChild(peakMode, peakLabel);
  records = static_cast<std::int32_t>(gGeometry.WholeWindowsIn(gFileSize));

  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
  {
    double seconds;
    long kiB;
    TimeProgram({"cat", gFile}, seconds, kiB);  // into the page cache
  }
  RegisterAll(twoCores);
  RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  if (twoCores) {
    PrintTwoCores(times);
  } else {
    PrintSummary(times, records);
    if (!chartData.empty() && !WriteChartData(times, chartData)) {
      std::fprintf(stderr, "%s: cannot write the chart's data\n", chartData.c_str());
    }
    std::fflush(stdout);
    double seconds;
    long kiB;
    // This program's own path: under taskset, /proc/self/exe would be taskset.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    self[std::max<ssize_t>(length, 0)] = '\0';
    if (!TimeProgram({"taskset", "-c", "0,1", self, "--file=" + gFile, "--two-cores"}, seconds, kiB, 0, false)) {
      std::printf("\nOn two cores: taskset is not installed or the run failed\n");
    }
    PrintPeakMemory(self);
    PrintColdScan();
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
