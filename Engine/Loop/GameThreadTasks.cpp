#include "Loop/GameThreadTasks.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {
struct FQueue {
  std::mutex Lock;
  std::deque<std::function<void()>> Tasks;
};
FQueue& Queue() {
  // Built on first use and never destroyed: a background thread may still post while the
  // process ends, and a destroyed queue would take its post.
  static FQueue* const Instance = new FQueue;
  return *Instance;
}
std::atomic<std::thread::id> GameThreadId{std::this_thread::get_id()};
}  // namespace

void FGameThreadTasks::Post(std::function<void()> Task) {
  if (!Task) return;
  FQueue& Q = Queue();
  std::lock_guard Guard(Q.Lock);
  Q.Tasks.push_back(std::move(Task));
}

std::size_t FGameThreadTasks::ProcessUntilIdle() {
  FQueue& Q = Queue();
  std::size_t Ran = 0;
  for (;;) {
    std::function<void()> Task;
    {
      std::lock_guard Guard(Q.Lock);
      if (Q.Tasks.empty()) return Ran;
      Task = std::move(Q.Tasks.front());
      Q.Tasks.pop_front();
    }
    Task();  // outside the lock: a task may post further tasks
    ++Ran;
  }
}

std::size_t FGameThreadTasks::NumQueued() {
  FQueue& Q = Queue();
  std::lock_guard Guard(Q.Lock);
  return Q.Tasks.size();
}

void FGameThreadTasks::MarkCurrentThreadAsGameThread() { GameThreadId.store(std::this_thread::get_id()); }

bool FGameThreadTasks::IsInGameThread() { return GameThreadId.load() == std::this_thread::get_id(); }

void RunOrPostOnGameThread(std::function<void()> Task) {
  if (!Task) return;
  if (FGameThreadTasks::IsInGameThread()) {
    Task();
  } else {
    FGameThreadTasks::Post(std::move(Task));
  }
}
