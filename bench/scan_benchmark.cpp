// SCANFILE's speed against the speed of reading the file. Builds a demo data
// file of 10,000,000 records (--records=N for another count) whose last
// record holds "ZEBRA QUARTZ 42", then measures, with the file in the page
// cache, a loop that only read()s it in SCANFILE's chunk size and the scan
// for each query, and, where installed, rg and grep on the first query.
// Prints each as GB/s, as its time over the read loop's and with the record
// it found, and the peak memory of the scanning process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "procedures/demo_build.h"
#include "runtime/datafile/datafile.h"
#include "runtime/core/random.h"
#include "runtime/core/texts.h"
#include "searchkit/layout.h"
#include "searchkit/scanfile.h"
#include "tests/support/temporary_folder.h"

extern char** environ;

namespace fleetscan::bench {

namespace {

struct Query {
  const char* name;
  const char* strings[4];
  const char* mode;
};

// Strings 2 to 4 repeat string 1 where a query has fewer, as callers do.
const Query kQueries[] = {
    {"(1) \"zebra quartz 42\" folded", {"zebra quartz 42", "zebra quartz 42", "zebra quartz 42", "zebra quartz 42"}, "All"},
    {"(2) \"ewangoz\" folded", {"ewangoz", "ewangoz", "ewangoz", "ewangoz"}, "All"},
    {"(3) \"note\" folded", {"note", "note", "note", "note"}, "All"},
    {"(4) \" quartz 42\" folded", {" quartz 42", " quartz 42", " quartz 42", " quartz 42"}, "All"},
    {"(5) \"e\" \"zebra\" \"quartz\" \"42\" folded", {"e", "zebra", "quartz", "42"}, "All"},
    {"(6) \"zebra quartz 42\" exact", {"zebra quartz 42", "zebra quartz 42", "zebra quartz 42", "zebra quartz 42"}, "Exact"},
};
constexpr const char* kReadLoop = "read() loop";

std::string gFile;
std::uint64_t gFileSize = 0;
std::size_t gChunkSize = 0;

void ReadLoop(benchmark::State& state) {
  static unsigned char buffer[layout::kMaxSlotLength];
  for (auto _ : state) {
    const int fd = open(gFile.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t got; (got = read(fd, buffer, gChunkSize)) > 0;) total += got;
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFileSize));
}

void Scan(benchmark::State& state, const Query& query) {
  std::uint32_t record = 0;
  for (auto _ : state) {
    record = searchkit::SCANFILE(gFile.c_str(), query.strings[0], query.strings[1], query.strings[2],
                      query.strings[3], query.mode, 0);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFileSize));
  state.counters["record"] = record;
}

// Keeps each benchmark's best time per pass, in seconds, and the record a
// scan returned, beside the usual console output.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  BestTimes() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = best_.try_emplace(name, seconds);
      if (!fresh && seconds < it->second) it->second = seconds;
      if (auto record = run.counters.find("record"); record != run.counters.end()) {
        records_[name] = static_cast<std::uint32_t>(record->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& best() const { return best_; }
  std::uint32_t record(const std::string& name) const { return records_.at(name); }

 private:
  std::map<std::string, double> best_;
  std::map<std::string, std::uint32_t> records_;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs a program with its output discarded. Returns its time in seconds and
// its peak memory in KiB; false when it is not installed or fails.
bool TimeProgram(const std::vector<std::string>& argv, double& seconds, long& peakKiB) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = Seconds(std::chrono::steady_clock::now() - start);
  peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;  // 0: found
}

// Builds the file in a child process, so that the peak memory measured
// afterwards is the scan's alone.
bool BuildFile(const std::string& path, std::int32_t records) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    rt::SeedRandom(1);
    rt::DemoFile file(path);
    char lastText[procedures::kLastRecordTextWidth];
    rt::AssignString(lastText, sizeof lastText, "ZEBRA QUARTZ 42", 15);
    const std::string failure = procedures::BuildDemoFile(file, records, lastText, [](std::int32_t) {});
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    std::fflush(stderr);
    _exit(failure.empty() ? 0 : 1);
  }
  int status;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Slot length and file size from the file itself.
bool Measure(const std::string& path) {
  unsigned char header[layout::kHeaderSize];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read25 = read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
  const off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  if (!read25 || size < 0) return false;
  const std::size_t R = header[layout::kSlotLengthOffset] | (header[layout::kSlotLengthOffset + 1] << 8);
  if (R < layout::kMinSlotLength || R > layout::kMaxSlotLength) return false;
  gChunkSize = layout::kMaxSlotLength / R * R;
  gFileSize = static_cast<std::uint64_t>(size);
  return true;
}

void PrintLine(const std::string& name, double seconds, double readSeconds,
               const std::string& note = "") {
  std::printf("  %-42s %7.2f GB/s  %6.2f x read loop%s\n", name.c_str(),
              static_cast<double>(gFileSize) / seconds / 1e9, seconds / readSeconds, note.c_str());
}

void PrintSummary(const BestTimes& times, std::int32_t records) {
  const double readSeconds = times.best().at(kReadLoop);
  std::printf("\n%d records, %.0f MB, chunks of %zu bytes; time over the read loop's (lower is faster)\n",
              records, static_cast<double>(gFileSize) / 1e6, gChunkSize);
  PrintLine(kReadLoop, readSeconds, readSeconds);
  // The record found shows that the scan went through the file: the last
  // record, or none.
  for (const Query& query : kQueries) {
    PrintLine(query.name, times.best().at(query.name), readSeconds,
              "  record " + std::to_string(times.record(query.name)));
  }

  const double scanSeconds = times.best().at(kQueries[0].name);
  struct Tool {
    const char* name;
    std::vector<std::string> argv;
    int runs;
  } const tools[] = {
      {"rg -F -i -a -m1 -b -o, query (1)", {"rg", "-F", "-i", "-a", "-m1", "-b", "-o", "zebra quartz 42", gFile}, 3},
      {"grep -F -i -a -m1 -b -o, query (1)", {"grep", "-F", "-i", "-a", "-m1", "-b", "-o", "zebra quartz 42", gFile}, 1},
  };
  for (const Tool& tool : tools) {
    double best = 0;
    long peakKiB = 0;
    bool ran = false;
    for (int i = 0; i < tool.runs; ++i) {
      double seconds;
      long kiB;
      if (!TimeProgram(tool.argv, seconds, kiB)) break;
      if (!ran || seconds < best) best = seconds;
      peakKiB = std::max(peakKiB, kiB);
      ran = true;
    }
    if (!ran) {
      std::printf("  %-42s not installed or found nothing\n", tool.name);
      continue;
    }
    PrintLine(tool.name, best, readSeconds);
    std::printf("  %-42s %7.2f x the scan's time, peak memory %.1f MB\n", "", best / scanSeconds,
                peakKiB / 1024.0);
  }

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of this process (read loop and scans): %.1f MB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

// The program: everything between its arguments and its exit status.
int Main(int argc, char** argv) {
  std::int32_t records = 10'000'000;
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
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;

  const testsupport::TemporaryFolder folder("scan-benchmark");
  gFile = folder.PathOf("DEMOFILE.DAT");
  std::printf("Building %d records...\n", records);
  std::fflush(stdout);
  int result = 2;
  if (BuildFile(gFile, records) && Measure(gFile)) {
    benchmark::RegisterBenchmark(kReadLoop, ReadLoop)->UseRealTime()->Unit(benchmark::kMillisecond);
    for (const Query& query : kQueries) {
      benchmark::RegisterBenchmark(query.name, Scan, query)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    // Once more at the end: the best of both stands for the read loop.
    benchmark::RegisterBenchmark(kReadLoop, ReadLoop)->UseRealTime()->Unit(benchmark::kMillisecond);
    BestTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    if (times.best().size() == std::size(kQueries) + 1) PrintSummary(times, records);
    result = 0;
  } else {
    std::fprintf(stderr, "could not build the demo data file\n");
  }
  benchmark::Shutdown();
  return result;
}

}  // namespace fleetscan::bench

int main(int argc, char** argv) { return fleetscan::bench::Main(argc, argv); }
