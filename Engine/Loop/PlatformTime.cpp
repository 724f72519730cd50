/*
 * Measures seconds on the steady clock from a start point taken during static initialisation, plus
 * an offset that tests can only increase.
 */
#include "Loop/PlatformTime.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
const std::chrono::steady_clock::time_point ProcessStart = std::chrono::steady_clock::now();
std::atomic<double> TestOffsetSeconds{0.0};
}  // namespace

double FPlatformTime::Seconds() {
  const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - ProcessStart;
  return Elapsed.count() + TestOffsetSeconds.load();
}

void FPlatformTime::AdvanceForTests(double DeltaSeconds) {
  if (DeltaSeconds <= 0) return;
  double Current = TestOffsetSeconds.load();
  // A failed exchange reloads Current, so advances made by several threads at once all add up.
  while (!TestOffsetSeconds.compare_exchange_weak(Current, Current + DeltaSeconds)) {
  }
}

void FPlatformTime::Sleep(double Seconds) {
  if (Seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}
