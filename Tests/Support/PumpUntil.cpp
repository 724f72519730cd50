/*
 * Lets tests wait for a condition with a time limit, either by sleeping or by also running the
 * game thread's tasks. The waits share StepUntil and differ in the step between two checks.
 * WaitForPoolTasks has no time limit.
 */
#include "PumpUntil.h"

#include <chrono>
#include <latch>
#include <memory>
#include <thread>

#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"

// The condition is asked before the clock, so one that already holds succeeds even with a timeout
// of 0. A running step is not interrupted and may overrun the limit.
bool StepUntil(const std::function<bool()>& Condition, double TimeoutSeconds, const std::function<void()>& Step) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > End) return false;
    Step();
  }
  return true;
}

bool WaitUntil(const std::function<bool()>& Condition, double TimeoutSeconds) {
  return StepUntil(Condition, TimeoutSeconds, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

bool PumpUntil(const std::function<bool()>& Condition, double TimeoutSeconds, const std::function<bool()>& Idle) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  // Tasks already posted run before the condition is first asked.
  FGameThreadTasks::ProcessUntilIdle();
  return StepUntil(Condition, TimeoutSeconds, [&] {
    // Whatever the other threads posted meanwhile runs before the condition is asked again.
    if (!(Idle && Idle())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FGameThreadTasks::ProcessUntilIdle();
  });
}

void PumpFor(double Seconds) { (void)PumpUntil([] { return false; }, Seconds); }

// Each task blocks its thread until all have arrived, so no thread can take two: 4 threads and the
// caller make a count of 5. Calling this from a pool thread would block forever. The latch is
// shared because tasks may still be leaving it after the caller returns.
void WaitForPoolTasks(FThreadPool& Pool) {
  auto AllStarted = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(Pool.NumThreads()) + 1);
  for (std::size_t I = 0; I < Pool.NumThreads(); ++I) Pool.Post([AllStarted] { AllStarted->arrive_and_wait(); });
  AllStarted->arrive_and_wait();
}
