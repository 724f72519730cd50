#pragma once
// Background work of the scene and its neighbours: tracked tasks that run on threads of their
// own and that the end of play can wait for, and running a function on the game thread outside
// the game-thread task step.
#include <functional>

class FLumivaleSceneTasks {
 public:
  // Runs Function on a new thread ("TAsync N"), counted until it returns. Results travel through
  // Function's own captures (post them to the game thread). Any thread.
  static void LaunchTrackedTask(std::function<void()> Function);
  // Game thread: waits at most Seconds for the tracked tasks, running game-thread tasks
  // meanwhile (unless called from inside one). True when none is left.
  static bool WaitForSceneTasks(double Seconds);
  static int NumTrackedTasks();
  // At the very end of the process: when tracked tasks still run (the end of play's wait ran
  // out), ends the process at once with ExitCode, without static destructors, which those tasks
  // could still reach. Returns when none is left.
  static void EndProcessIfTasksRemain(int ExitCode);

  // Game thread: runs Function now, or on the next tick when called from inside a task that
  // PostToGameThread queued (so scene changes never happen in the middle of task processing).
  static void RunOrPostOnGameThread(std::function<void()> Function);
  // Any thread: queues Task on the game thread, marked as task processing while it runs.
  static void PostToGameThread(std::function<void()> Task);
  static bool IsInsideTaskProcessing();
};
