/*
 * Starts child programs and waits for them one at a time, and turns the benchmark library's
 * results into seconds that can be compared by name. The fleetscan helpers only build argument
 * lists; RunProgram does the spawning, waiting and judging of the exit status for them. The
 * reporter fills its maps while the benchmarks run, so ratios can be printed only after the run
 * has ended.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

extern char** environ;

namespace fleetscan::bench {

void InitializeSideBySide(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // Given first, so that a flag given later wins.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // Goes in after argv[0], the program's name, so argc must be at least 1. The array holds a
  // pointer into `interleave`, which has to outlive the Initialize call.
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

// `runs` must not be empty, as the result of min_element is dereferenced unchecked.
double Fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

bool RunProgram(const std::string& program, const std::vector<std::string>& args,
                long* peakKilobytes, int worstExit, bool showOutput) {
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into `strings`, so nothing may be added to it from here until the spawn.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!showOutput) {
    // Neither output nor a progress bar: only the work is timed.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, because it also gives the resource usage of this one child. If it
  // fails, the peak stored is 0; after a failed spawn nothing is stored.
  const bool ended = wait4(child, &status, 0, &usage) == child;
  if (peakKilobytes != nullptr) *peakKilobytes = usage.ru_maxrss;
  // A child killed by a signal counts as failed, whatever `worstExit` is. With `worstExit` 1,
  // exits 0 and 1 pass and 2 does not.
  return ended && WIFEXITED(status) && WEXITSTATUS(status) <= worstExit;
}

bool RunFleetscan(const std::vector<std::string>& args, long* peakKilobytes) {
  return RunProgram(FLEETSCAN_BINARY, args, peakKilobytes);
}

bool RunFleetscanCreate(const std::filesystem::path& file, std::int64_t records,
                        long* peakKilobytes, const std::string& cpus) {
  const std::vector<std::string> args = {"create", file.string(), "--records",
                                         std::to_string(records), "--last", "ZEBRA QUARTZ 42",
                                         "--seed", "1"};
  if (cpus.empty()) return RunFleetscan(args, peakKilobytes);
  // taskset runs the program in its own process: the peak is the build's.
  std::vector<std::string> pinned = {"-c", cpus, FLEETSCAN_BINARY};
  pinned.insert(pinned.end(), args.begin(), args.end());
  return RunProgram("taskset", pinned, peakKilobytes);
}

void ScratchFolder::Empty() const {
  for (const auto& entry : std::filesystem::directory_iterator(Path())) {
    std::filesystem::remove_all(entry.path());
  }
}

std::uintmax_t ScratchFolder::Bytes() const {
  std::uintmax_t bytes = 0;
  // Looks at the top level only: files inside subfolders are not counted.
  for (const auto& entry : std::filesystem::directory_iterator(Path())) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // With repetitions, the individual runs are passed over and the median aggregate supplies the
    // figure.
    const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
    const std::string& args = run.run_name.args;
    const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
    // The adjusted time is per iteration in the run's own unit: 250 ms / 1000 gives 0.25 s.
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (single || run.aggregate_name == "median") seconds_[name] = seconds;
    if (run.aggregate_name == "min") minSeconds_[name] = seconds;
  }
}

double RatioReporter::Seconds(const std::string& name) const {
  const auto found = seconds_.find(name);
  return found == seconds_.end() ? 0 : found->second;
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& numerator,
                               const std::string& denominator, const std::string& target) const {
  const double a = Seconds(numerator), b = Seconds(denominator);
  // Seconds gives 0 for a benchmark that was filtered out, so this also prevents a division by
  // zero.
  if (a == 0 || b == 0) return;
  std::printf("%s: %.3f ms / %.3f ms = %.2fx (target %s)\n", label.c_str(), a * 1e3, b * 1e3, a / b,
              target.c_str());
  const auto aMin = minSeconds_.find(numerator), bMin = minSeconds_.find(denominator);
  if (aMin == minSeconds_.end() || bMin == minSeconds_.end() || bMin->second == 0) return;
  std::printf("%s, fastest runs: %.3f ms / %.3f ms = %.2fx\n", label.c_str(), aMin->second * 1e3,
              bMin->second * 1e3, aMin->second / bMin->second);
}

}  // namespace fleetscan::bench
