/*
 * Reduces round times to a median or minimum and reads the process's memory figures from Linux's
 * /proc. ResetPeakMemory comes before the measured work, because AddedPeakMemoryMiB subtracts the
 * resident size it stored.
 */
#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

double FRoundTimes::Median() const {
  if (Seconds.empty()) return 0;
  std::vector<double> Sorted = Seconds;
  // Partly orders a copy, so Seconds keeps its round order; four rounds give index 2, the third
  // smallest.
  std::nth_element(Sorted.begin(), Sorted.begin() + static_cast<std::ptrdiff_t>(Sorted.size() / 2), Sorted.end());
  return Sorted[Sorted.size() / 2];
}

double FRoundTimes::Best() const { return Seconds.empty() ? 0 : *std::min_element(Seconds.begin(), Seconds.end()); }

namespace {
// The kernel reports kB, so 2048 becomes 2; without a matching line the result is 0.
double StatusMiB(const char* Key) {
  std::ifstream Status("/proc/self/status");
  const std::string Prefix = Key;
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind(Prefix, 0) == 0) return std::stod(Line.substr(Prefix.size())) / 1024.0;
  return 0;
}
double ResidentAtReset = 0;
}  // namespace

void ResetPeakMemory() {
  malloc_trim(0);  // what earlier runs freed goes back first, so the peak is this run's own
  // Writing 5 resets VmHWM to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  ResidentAtReset = StatusMiB("VmRSS:");
}

double PeakMemoryMiB() { return StatusMiB("VmHWM:"); }

double AddedPeakMemoryMiB() { return std::max(0.0, PeakMemoryMiB() - ResidentAtReset); }

int RunBenchmarksThenSummarise(int argc, char** argv, const std::function<void()>& PrintSummary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs last, so it can use times the benchmarks gathered.
  PrintSummary();
  return 0;
}
