#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

double FRoundTimes::Median() const {
  if (Seconds.empty()) return 0;
  std::vector<double> Sorted = Seconds;
  std::nth_element(Sorted.begin(), Sorted.begin() + static_cast<std::ptrdiff_t>(Sorted.size() / 2), Sorted.end());
  return Sorted[Sorted.size() / 2];
}

double FRoundTimes::Best() const { return Seconds.empty() ? 0 : *std::min_element(Seconds.begin(), Seconds.end()); }

void ResetPeakMemory() {
  malloc_trim(0);  // what earlier runs freed goes back first, so the peak is this run's own
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmHWM:", 0) == 0) return std::stod(Line.substr(6)) / 1024.0;
  return 0;
}

int RunBenchmarksThenSummarise(int argc, char** argv, const std::function<void()>& PrintSummary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
