#pragma once
// What the benchmarks that race an outside tool share: the times each side took, and a main
// that runs the benchmarks and then prints one line a person reads against the goal.
#include <functional>
#include <vector>

// The seconds of every round of one side.
struct FRoundTimes {
  std::vector<double> Seconds;

  void Add(double Round) { Seconds.push_back(Round); }
  bool IsEmpty() const { return Seconds.empty(); }
  size_t Count() const { return Seconds.size(); }
  // The middle round (the upper one of an even count); 0 without rounds.
  double Median() const;
  // The fastest round; 0 without rounds.
  double Best() const;
};

// The process's peak resident memory since the last reset, in MiB (Linux). The reset first gives
// what was freed back to the system; AddedPeakMemoryMiB is the peak over what was resident at
// the reset, so what the measured work added, without the program, its fixtures or what the
// allocator kept from earlier.
void ResetPeakMemory();
double PeakMemoryMiB();
double AddedPeakMemoryMiB();

// Google Benchmark's main, then the summary: 1 for an unknown argument, else 0.
int RunBenchmarksThenSummarise(int argc, char** argv, const std::function<void()>& PrintSummary);
