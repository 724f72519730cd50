#pragma once
// SIGINT and SIGTERM ask for a normal quit: the handler only sets a flag, and the engine loop
// takes the same road as closing the window (end of play, shutdown, the journal's clean end).
class FQuitSignals {
 public:
  // Installs the handlers once; later calls do nothing.
  static void Install();
  static bool IsQuitRequested();
  static void ResetForTests();
};
