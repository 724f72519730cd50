#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>

double FRoundTimes::Median() const {
  if (Seconds.empty()) return 0;
  std::vector<double> Sorted = Seconds;
  std::nth_element(Sorted.begin(), Sorted.begin() + static_cast<std::ptrdiff_t>(Sorted.size() / 2), Sorted.end());
  return Sorted[Sorted.size() / 2];
}

double FRoundTimes::Best() const { return Seconds.empty() ? 0 : *std::min_element(Seconds.begin(), Seconds.end()); }

int RunBenchmarksThenSummarise(int argc, char** argv, const std::function<void()>& PrintSummary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
