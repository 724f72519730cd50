#pragma once
// The test's thread plays the game thread: it runs posted tasks until a condition holds (or a
// time-out passes), waiting for the other threads' work in between. A test that keeps a clock of
// its own passes Idle, called in place of the wait: it answers whether it moved anything on.
#include <chrono>
#include <functional>
#include <thread>

#include "Loop/GameThreadTasks.h"

inline bool PumpUntil(const std::function<bool()>& Condition, double TimeoutSeconds = 10.0,
                      const std::function<bool()>& Idle = nullptr) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
  while (true) {
    FGameThreadTasks::ProcessUntilIdle();
    if (Condition()) return true;
    if (std::chrono::steady_clock::now() > End) return false;
    if (Idle && Idle()) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs posted tasks for a short while, for checks that something does NOT happen.
inline void PumpFor(double Seconds) {
  PumpUntil([] { return false; }, Seconds);
}
