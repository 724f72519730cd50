#include "Loop/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <memory>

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
  {
    std::lock_guard Guard(Lock);
    bStopping = true;
  }
  Wake.notify_all();
  for (auto& W : Workers) W.join();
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
  {
    std::lock_guard Guard(Lock);
    Tasks.push_back(std::move(Task));
  }
  Wake.notify_one();
}

void FThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> Task;
    {
      std::unique_lock Guard(Lock);
      Wake.wait(Guard, [&] { return bStopping || !Tasks.empty(); });
      if (Tasks.empty()) return;  // stopping and drained
      Task = std::move(Tasks.front());
      Tasks.pop_front();
    }
    Task();
  }
}

void FThreadPool::ParallelFor(int Count, const std::function<void(int)>& Body) {
  if (Count <= 0) return;
  struct FShared {
    std::atomic<int> Next{0};
    std::mutex Lock;
    std::condition_variable Done;
    int Finished = 0;
  };
  auto Shared = std::make_shared<FShared>();
  // Each helper holds the body by pointer: the caller does not return before every index that
  // was claimed has finished, and a helper that starts late claims nothing.
  const std::function<void(int)>* BodyPtr = &Body;
  auto Work = [Shared, BodyPtr, Count] {
    int Ran = 0;
    for (int I = Shared->Next.fetch_add(1); I < Count; I = Shared->Next.fetch_add(1)) {
      (*BodyPtr)(I);
      ++Ran;
    }
    if (Ran > 0) {
      std::lock_guard Guard(Shared->Lock);
      Shared->Finished += Ran;
      if (Shared->Finished == Count) Shared->Done.notify_all();
    }
  };
  const int Helpers = std::min<int>(Count - 1, static_cast<int>(Workers.size()));
  for (int H = 0; H < Helpers; ++H) Post(Work);
  Work();
  std::unique_lock Guard(Shared->Lock);
  Shared->Done.wait(Guard, [&] { return Shared->Finished == Count; });
}

void ParallelFor(int Count, const std::function<void(int)>& Body) { FThreadPool::Get().ParallelFor(Count, Body); }
