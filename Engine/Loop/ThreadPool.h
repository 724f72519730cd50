#pragma once
// The engine's background thread pool: tasks run in any order on its workers; results go back
// to the game thread through FGameThreadTasks. The process-wide pool starts on first use.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Loop/RunnableThread.h"

class FThreadPool {
 public:
  FThreadPool(std::size_t NumThreads, const std::string& Name, EThreadPriority Priority = EThreadPriority::BelowNormal);
  // Runs the tasks still queued, then joins the workers.
  ~FThreadPool();
  FThreadPool(const FThreadPool&) = delete;
  FThreadPool& operator=(const FThreadPool&) = delete;

  static FThreadPool& Get();
  // The background pool (lowest priority): long jobs that may take their time, such as building
  // lighting data, so that they never hold up the work a person waits for on Get().
  static FThreadPool& GetBackground();

  // Safe from any thread, and never waits for a worker: on a loaded machine a worker can lose its
  // core while it holds the queue, and the game thread must not lose a frame to that.
  void Post(std::function<void()> Task);
  std::size_t NumThreads() const { return Workers.size(); }

  // Calls Body(i) for every i in [0, Count) on the pool and the calling thread; returns when all
  // are done. Safe to call from a worker of the same pool (the caller works through the indices).
  void ParallelFor(int Count, const std::function<void(int)>& Body);

 private:
  struct FPostedTask {
    std::function<void()> Task;
    FPostedTask* Next = nullptr;
  };
  void WorkerLoop();
  // Waits until a ticket is there and takes it.
  void ClaimTicket();
  // Posters push onto this list without a lock; workers move it into Tasks, oldest first.
  std::atomic<FPostedTask*> Posted{nullptr};
  // Tasks posted and not yet claimed by a worker, plus one a worker when stopping, so that each
  // worker wakes once more, finds nothing left and ends.
  std::atomic<uint32_t> Tickets{0};
  std::mutex Lock;  // workers only: Tasks
  std::deque<std::function<void()>> Tasks;
  std::vector<std::thread> Workers;
};

// ParallelFor on the process-wide pool.
void ParallelFor(int Count, const std::function<void(int)>& Body);

// A ParallelFor that starts now and is finished later: the pool's threads begin on the indices at
// once while the caller does something else, then Finish works through the indices nobody has
// claimed yet on the calling thread and returns when every index is done. Work given up (the
// destructor without Finish) drops the indices nobody has claimed and waits for those running,
// so Body (and what it refers to) is never called once the work has gone.
class FParallelWork {
 public:
  FParallelWork(FThreadPool& Pool, int Count, std::function<void(int)> Body);
  ~FParallelWork();
  FParallelWork(const FParallelWork&) = delete;
  FParallelWork& operator=(const FParallelWork&) = delete;
  void Finish();

 private:
  friend class FThreadPool;
  FParallelWork(FThreadPool& Pool, int Count, std::function<void(int)> Body, int MaxHelpers);
  struct FShared;
  std::shared_ptr<FShared> Shared;
};
