#include "Scene/LumivaleSceneTasks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <chrono>
#include <thread>

#include "Loop/GameThreadTasks.h"
#include "Loop/RunnableThread.h"
#include "Loop/Ticker.h"

namespace {
// The tracked tasks' shared state. Each task's thread holds it too, so it outlives whatever ends
// first; the registry's own reference is never destroyed (no static destructor stands in the way
// of a task still running at the end of the process).
struct FTrackedTasks {
  std::mutex Lock;
  std::list<std::pair<std::shared_ptr<std::atomic<bool>>, std::unique_ptr<FRunnableThread>>> Threads;  // guarded
  std::atomic<int> Count{0};
  std::atomic<int> NextNumber{0};

  // Joins the threads whose task has returned.
  void ReapFinished() {
    std::lock_guard Guard(Lock);
    for (auto It = Threads.begin(); It != Threads.end();) {
      if (!It->first->load()) {
        ++It;
        continue;
      }
      It->second->WaitForCompletion();
      It = Threads.erase(It);
    }
  }
};

const std::shared_ptr<FTrackedTasks>& TrackedTasks() {
  static auto* const Instance = new std::shared_ptr<FTrackedTasks>(std::make_shared<FTrackedTasks>());
  return *Instance;
}

thread_local int TaskProcessingDepth = 0;
}  // namespace

void FLumivaleSceneTasks::LaunchTrackedTask(std::function<void()> Function) {
  std::shared_ptr<FTrackedTasks> Tasks = TrackedTasks();
  Tasks->ReapFinished();
  Tasks->Count.fetch_add(1);
  const int Number = Tasks->NextNumber.fetch_add(1);
  auto bFinished = std::make_shared<std::atomic<bool>>(false);
  auto Thread = FRunnableThread::Create("TAsync " + std::to_string(Number), [Tasks, bFinished, Function = std::move(Function)]() mutable {
    if (Function) Function();
    Function = nullptr;  // its captures go before the task counts as done
    Tasks->Count.fetch_sub(1);
    bFinished->store(true);
  });
  std::lock_guard Guard(Tasks->Lock);
  Tasks->Threads.emplace_back(std::move(bFinished), std::move(Thread));
}

int FLumivaleSceneTasks::NumTrackedTasks() { return TrackedTasks()->Count.load(); }

bool FLumivaleSceneTasks::WaitForSceneTasks(double Seconds) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (NumTrackedTasks() > 0) {
    if (std::chrono::steady_clock::now() >= Deadline) break;
    if (!IsInsideTaskProcessing()) FGameThreadTasks::ProcessUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  TrackedTasks()->ReapFinished();
  return NumTrackedTasks() == 0;
}

void FLumivaleSceneTasks::EndProcessIfTasksRemain(int ExitCode) {
  if (NumTrackedTasks() == 0) return;
  std::fflush(nullptr);
  std::_Exit(ExitCode);
}

bool FLumivaleSceneTasks::IsInsideTaskProcessing() { return TaskProcessingDepth > 0; }

void FLumivaleSceneTasks::PostToGameThread(std::function<void()> Task) {
  FGameThreadTasks::Post([Task = std::move(Task)] {
    ++TaskProcessingDepth;
    Task();
    --TaskProcessingDepth;
  });
}

void FLumivaleSceneTasks::RunOrPostOnGameThread(std::function<void()> Function) {
  if (!Function) return;
  if (!IsInsideTaskProcessing()) {
    Function();
    return;
  }
  FTSTicker::GetCoreTicker().AddTicker([Function = std::move(Function)](float) {
    Function();
    return false;
  });
}
