/*
 * Runs queued tasks one by one on a named worker thread. Callers push under Mutex and signal Wake;
 * Run sleeps until there is a task or a stop request. It leaves only when the queue is empty, so
 * tasks queued before the stop still run.
 */
#include "Viewing/LumivaleVideoThread.h"

#include "Loop/RunnableThread.h"

FLumivaleVideoThread::FLumivaleVideoThread() {
  std::mutex Started;
  std::condition_variable StartedSignal;
  bool bStarted = false;
  Thread = FRunnableThread::Create("LumivaleVideo", [this, &Started, &StartedSignal, &bStarted] {
    {
      std::lock_guard Lock(Started);
      WorkerId = std::this_thread::get_id();
      bStarted = true;
    }
    StartedSignal.notify_one();
    Run();
  });
  std::unique_lock Lock(Started);
  // The caller goes on only after WorkerId is set, which IsWorkerThread reads without a lock.
  StartedSignal.wait(Lock, [&] { return bStarted; });
}

FLumivaleVideoThread::~FLumivaleVideoThread() {
  RequestStop();
  if (Thread) Thread->WaitForCompletion();
}

void FLumivaleVideoThread::Enqueue(std::function<void()> Task) {
  {
    std::lock_guard Lock(Mutex);
    Tasks.push_back(std::move(Task));
  }
  Wake.notify_one();
}

void FLumivaleVideoThread::RunAndWait(std::function<void()> Task) {
  std::mutex DoneMutex;
  std::condition_variable DoneSignal;
  bool bDone = false;
  Enqueue([&] {
    Task();
    std::lock_guard Lock(DoneMutex);
    bDone = true;
    // Signalled under the lock: otherwise the waiter could see bDone, return and destroy
    // DoneSignal before this call.
    DoneSignal.notify_one();
  });
  std::unique_lock Lock(DoneMutex);
  DoneSignal.wait(Lock, [&] { return bDone; });
}

void FLumivaleVideoThread::RequestStop() {
  {
    std::lock_guard Lock(Mutex);
    bStop = true;
  }
  Wake.notify_one();
}

void FLumivaleVideoThread::Run() {
  for (;;) {
    std::function<void()> Task;
    {
      std::unique_lock Lock(Mutex);
      Wake.wait(Lock, [this] { return !Tasks.empty() || bStop; });
      if (Tasks.empty()) return;  // stopping, and nothing left to do
      Task = std::move(Tasks.front());
      Tasks.pop_front();
    }
    // Run outside the lock, so a task may itself call Enqueue or RequestStop.
    Task();
  }
}
