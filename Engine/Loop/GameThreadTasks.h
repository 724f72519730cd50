#pragma once
// The game thread's task queue: any thread posts work, the game thread runs it in posting order
// when the engine loop reaches its task step, or when a waiting caller processes until idle.
#include <cstddef>
#include <functional>

class FGameThreadTasks {
 public:
  // Queues Task to run on the game thread. Safe from any thread, including the game thread.
  static void Post(std::function<void()> Task);
  // Game thread: runs queued tasks, including those they queue, until none is left. Answers how
  // many ran.
  static std::size_t ProcessUntilIdle();
  static std::size_t NumQueued();

  // The thread that calls this becomes the game thread (the first thread to use the queue does
  // so on its own). Tests that run a second loop call it again.
  static void MarkCurrentThreadAsGameThread();
  static bool IsInGameThread();
};

// Runs Task at once when called on the game thread, else posts it there.
void RunOrPostOnGameThread(std::function<void()> Task);
