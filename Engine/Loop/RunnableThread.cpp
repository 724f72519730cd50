#include "Loop/RunnableThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
int NiceOf(EThreadPriority Priority) {
  switch (Priority) {
    case EThreadPriority::BelowNormal: return 5;
    // The system's lowest: work nobody waits for gives way to what a person waits for (a
    // model's placing is at BelowNormal), also when both keep every core busy.
    case EThreadPriority::Lowest: return 19;
    case EThreadPriority::AboveNormal: return -5;
    case EThreadPriority::Normal: break;
  }
  return 0;
}
}  // namespace

void SetCurrentThreadNameAndPriority(const std::string& Name, EThreadPriority Priority) {
  pthread_setname_np(pthread_self(), Name.substr(0, 15).c_str());
  // On Linux a nice value set for a thread id applies to that thread alone.
  const int Nice = NiceOf(Priority);
  if (Nice != 0) {
    const auto ThreadId = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, ThreadId, Nice);
  }
}

std::unique_ptr<FRunnableThread> FRunnableThread::Create(std::string Name, std::function<void()> Body,
                                                         EThreadPriority Priority) {
  std::unique_ptr<FRunnableThread> Result(new FRunnableThread());
  Result->Name = Name;
  Result->Thread = std::thread([Name = std::move(Name), Body = std::move(Body), Priority] {
    SetCurrentThreadNameAndPriority(Name, Priority);
    if (Body) Body();
  });
  return Result;
}

FRunnableThread::~FRunnableThread() { WaitForCompletion(); }

void FRunnableThread::WaitForCompletion() {
  if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id()) Thread.join();
}
