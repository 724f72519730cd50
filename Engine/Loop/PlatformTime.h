#pragma once
// The engine clock: monotonic seconds since the process first asked, never stepping back when
// the wall clock is changed. Safe from any thread.
class FPlatformTime {
 public:
  static double Seconds();
  // Moves the clock forward for tests that need hours to pass at once.
  static void AdvanceForTests(double DeltaSeconds);
  // Sleeps the calling thread.
  static void Sleep(double Seconds);
};
