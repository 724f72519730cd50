#pragma once
// Waiting in tests for what other threads do. The test's thread plays the game thread: PumpUntil
// runs posted tasks until a condition holds (or a time-out passes), waiting for the other
// threads' work in between. A test that keeps a clock of its own passes Idle, called in place of
// the wait: it answers whether it moved anything on. A test that steps frames of its own passes
// that step to StepUntil.
#include <functional>

// Runs Step until Condition holds or TimeoutSeconds of real time have passed; answers whether it
// held. Condition is asked first, so a condition that already holds runs no step.
[[nodiscard]] bool StepUntil(const std::function<bool()>& Condition, double TimeoutSeconds, const std::function<void()>& Step);

// Waits, without running anything on this thread, until Condition holds (another thread's work).
[[nodiscard]] bool WaitUntil(const std::function<bool()>& Condition, double TimeoutSeconds = 10.0);

[[nodiscard]] bool PumpUntil(const std::function<bool()>& Condition, double TimeoutSeconds = 10.0,
                             const std::function<bool()>& Idle = nullptr);

// Runs posted tasks for a short while, for checks that something does NOT happen.
void PumpFor(double Seconds);

class FThreadPool;
// Returns once every task queued on Pool before the call has finished: one task a worker, each
// waiting until all have started, so no worker is still inside an earlier one.
void WaitForPoolTasks(FThreadPool& Pool);
