// What the benchmarks share: running a program or the built fleetscan
// binary, a scratch folder, and a reporter that prints ratios of runs.
#ifndef FLEETSCAN_BENCH_BENCH_SUPPORT_H_
#define FLEETSCAN_BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace fleetscan::bench {

// Runs `program` (a path, or a name looked up in PATH) with `args`, its
// output discarded unless `showOutput`; true when it exits with at most
// `worstExit` (rg and grep say 1 for nothing found). With `peakKilobytes`,
// stores the child's peak resident memory there.
bool RunProgram(const std::string& program, const std::vector<std::string>& args,
                long* peakKilobytes = nullptr, int worstExit = 0, bool showOutput = false);

// Runs the fleetscan binary with `args`, as RunProgram.
bool RunFleetscan(const std::vector<std::string>& args, long* peakKilobytes = nullptr);

// `fleetscan create FILE --records N --last ZEBRA QUARTZ 42 --seed 1`;
// with `cpus`, under `taskset -c CPUS`, on those cores only.
bool RunFleetscanCreate(const std::filesystem::path& file, std::int64_t records,
                        long* peakKilobytes = nullptr, const std::string& cpus = "");

// benchmark::Initialize with the repetitions of all benchmarks interleaved
// at random (side by side), so that a burst of other jobs on the machine
// falls on each alike; a flag given in `argv` wins.
void InitializeSideBySide(int argc, char** argv);

// The fastest of `runs`: the "min" statistic of ComputeStatistics.
double Fastest(const std::vector<double>& runs);

// A fresh folder for the benchmark's files, removed with everything in it.
class ScratchFolder {
 public:
  const std::filesystem::path& Path() const { return folder_.Path(); }
  // Removes every file in it.
  void Empty() const;
  // The bytes of all files in it.
  std::uintmax_t Bytes() const;

 private:
  testsupport::TemporaryFolder folder_{"fleetscan-bench"};
};

// The console report, plus each benchmark's real time per iteration (the
// median where there are repetitions), kept for the ratios printed after.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter();  // in colour on a terminal only
  void ReportRuns(const std::vector<Run>& runs) override;

  // The real time in seconds of the benchmark `name` ("BM_X/1000": the
  // function and its arguments); 0 if it did not run.
  double Seconds(const std::string& name) const;

  // Prints "label: a / b = ratio (target ...)" of the medians when both
  // ran, and of the minimums when both have one (a "min" statistic).
  void PrintRatio(const std::string& label, const std::string& numerator,
                  const std::string& denominator, const std::string& target) const;

 private:
  std::map<std::string, double> seconds_;      // the median, or the one run
  std::map<std::string, double> minSeconds_;
};

}  // namespace fleetscan::bench

#endif  // FLEETSCAN_BENCH_BENCH_SUPPORT_H_
