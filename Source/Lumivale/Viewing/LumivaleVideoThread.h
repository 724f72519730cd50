#pragma once
// The worker thread "LumivaleVideo" that owns every encoder call of one recording. Tasks run one
// after the other in the order they were queued. Enqueue is safe from any thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class FRunnableThread;

class FLumivaleVideoThread {
 public:
  FLumivaleVideoThread();
  // Stops: runs what is queued, then ends and joins. Never from the worker itself.
  ~FLumivaleVideoThread();
  FLumivaleVideoThread(const FLumivaleVideoThread&) = delete;
  FLumivaleVideoThread& operator=(const FLumivaleVideoThread&) = delete;

  void Enqueue(std::function<void()> Task);
  // Queues Task and blocks the caller until it has run. Never from the worker itself.
  void RunAndWait(std::function<void()> Task);
  // Asks the worker to end once its queue is empty (safe from the worker itself).
  void RequestStop();
  bool IsWorkerThread() const { return std::this_thread::get_id() == WorkerId; }

 private:
  void Run();
  std::mutex Mutex;
  std::condition_variable Wake;
  std::deque<std::function<void()>> Tasks;
  bool bStop = false;
  std::thread::id WorkerId;
  std::unique_ptr<FRunnableThread> Thread;
};
