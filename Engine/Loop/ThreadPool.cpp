#include "Loop/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

FThreadPool::FThreadPool(std::size_t NumThreads, const std::string& Name, EThreadPriority Priority) {
  NumThreads = std::max<std::size_t>(NumThreads, 1);
  for (std::size_t I = 0; I < NumThreads; ++I) {
    Workers.emplace_back([this, Name, Priority, I] {
      SetCurrentThreadNameAndPriority(Name + std::to_string(I), Priority);
      WorkerLoop();
    });
  }
}

FThreadPool::~FThreadPool() {
  Tickets.fetch_add(static_cast<uint32_t>(Workers.size()));
  Tickets.notify_all();
  for (auto& W : Workers) W.join();
  // Posted once every worker had ended: dropped unrun, as a queue would have been.
  for (FPostedTask* Node = Posted.exchange(nullptr); Node;) delete std::exchange(Node, Node->Next);
}

FThreadPool& FThreadPool::Get() {
  static FThreadPool Pool(std::max(2u, std::thread::hardware_concurrency()) - 1, "Pool");
  return Pool;
}

FThreadPool& FThreadPool::GetBackground() {
  static FThreadPool Pool(std::max(2u, std::thread::hardware_concurrency()) - 1, "BackgroundPool", EThreadPriority::Lowest);
  return Pool;
}

void FThreadPool::Post(std::function<void()> Task) {
  if (!Task) return;
  auto* Node = new FPostedTask{std::move(Task), Posted.load(std::memory_order_relaxed)};
  while (!Posted.compare_exchange_weak(Node->Next, Node, std::memory_order_release, std::memory_order_relaxed)) {
  }
  // The ticket follows the task, so a worker holding a ticket always finds a task to take.
  Tickets.fetch_add(1, std::memory_order_release);
  Tickets.notify_one();
}

void FThreadPool::ClaimTicket() {
  uint32_t Available = Tickets.load(std::memory_order_acquire);
  for (;;) {
    if (Available == 0) {
      Tickets.wait(0, std::memory_order_acquire);
      Available = Tickets.load(std::memory_order_acquire);
    } else if (Tickets.compare_exchange_weak(Available, Available - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return;
    }
  }
}

void FThreadPool::WorkerLoop() {
  for (;;) {
    ClaimTicket();
    std::function<void()> Task;
    {
      std::lock_guard Guard(Lock);
      if (Tasks.empty()) {
        // The list holds the newest first; turn it round so tasks start in the order posted.
        std::vector<FPostedTask*> Batch;
        for (FPostedTask* Node = Posted.exchange(nullptr, std::memory_order_acquire); Node; Node = Node->Next) Batch.push_back(Node);
        for (auto It = Batch.rbegin(); It != Batch.rend(); ++It) {
          Tasks.push_back(std::move((*It)->Task));
          delete *It;
        }
      }
      // Only a stopping pool hands out a ticket without a task: this worker's last one.
      if (Tasks.empty()) return;
      Task = std::move(Tasks.front());
      Tasks.pop_front();
    }
    Task();
  }
}

void FThreadPool::ParallelFor(int Count, const std::function<void(int)>& Body) {
  if (Count <= 0) return;
  // The caller takes a share from the start, so one helper fewer is asked for.
  FParallelWork Work(*this, Count, [&Body](int I) { Body(I); }, Count - 1);
  Work.Finish();
}

// The caller does not return before every index that was claimed has finished, and a helper
// that starts late claims nothing, so Body is never called after Finish.
struct FParallelWork::FShared {
  std::function<void(int)> Body;
  int Count = 0;
  std::atomic<int> Next{0};
  std::mutex Lock;
  std::condition_variable Done;
  int Finished = 0;

  void Work() {
    int Ran = 0;
    for (int I = Next.fetch_add(1); I < Count; I = Next.fetch_add(1)) {
      Body(I);
      ++Ran;
    }
    if (Ran > 0) {
      std::lock_guard Guard(Lock);
      Finished += Ran;
      if (Finished == Count) Done.notify_all();
    }
  }
  // Every index is done or dropped.
  void WaitForClaimed() {
    std::unique_lock Guard(Lock);
    Done.wait(Guard, [&] { return Finished == Count; });
  }
};

FParallelWork::FParallelWork(FThreadPool& Pool, int Count, std::function<void(int)> Body) : FParallelWork(Pool, Count, std::move(Body), Count) {}

FParallelWork::FParallelWork(FThreadPool& Pool, int Count, std::function<void(int)> Body, int MaxHelpers) : Shared(std::make_shared<FShared>()) {
  Shared->Body = std::move(Body);
  Shared->Count = std::max(Count, 0);
  const int Helpers = std::min<int>(MaxHelpers, static_cast<int>(Pool.NumThreads()));
  for (int H = 0; H < Helpers; ++H) Pool.Post([Shared = Shared] { Shared->Work(); });
}

void FParallelWork::Finish() {
  if (!Shared) return;
  Shared->Work();
  Shared->WaitForClaimed();
  Shared.reset();
}

FParallelWork::~FParallelWork() {
  if (!Shared) return;
  const int Unclaimed = Shared->Count - std::min(Shared->Next.exchange(Shared->Count), Shared->Count);
  if (Unclaimed > 0) {
    std::lock_guard Guard(Shared->Lock);
    Shared->Finished += Unclaimed;
  }
  Shared->WaitForClaimed();
}

void ParallelFor(int Count, const std::function<void(int)>& Body) { FThreadPool::Get().ParallelFor(Count, Body); }
