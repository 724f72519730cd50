#include "Scene/LumivaleSceneTasks.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Loop/GameThreadTasks.h"
#include "Loop/RunnableThread.h"
#include "Loop/Ticker.h"

namespace {
std::atomic<int> TrackedTaskCount{0};
std::atomic<int> TaskThreadNumber{0};
thread_local int TaskProcessingDepth = 0;
}  // namespace

void FLumivaleSceneTasks::LaunchTrackedTask(std::function<void()> Function) {
  TrackedTaskCount.fetch_add(1);
  const int Number = TaskThreadNumber.fetch_add(1);
  std::thread([Function = std::move(Function), Number] {
    SetCurrentThreadNameAndPriority("TAsync " + std::to_string(Number), EThreadPriority::Normal);
    if (Function) Function();
    TrackedTaskCount.fetch_sub(1);
  }).detach();
}

int FLumivaleSceneTasks::NumTrackedTasks() { return TrackedTaskCount.load(); }

bool FLumivaleSceneTasks::WaitForSceneTasks(double Seconds) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (TrackedTaskCount.load() > 0) {
    if (std::chrono::steady_clock::now() >= Deadline) break;
    if (!IsInsideTaskProcessing()) FGameThreadTasks::ProcessUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return TrackedTaskCount.load() == 0;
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
