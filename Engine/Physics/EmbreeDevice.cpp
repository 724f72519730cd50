#include "Physics/EmbreeDevice.h"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include "Loop/RunnableThread.h"

namespace {
// Lowers each worker once as it first joins: a worker cannot raise itself again without the
// right to, so every build that shares the workers runs at the placing pool's priority.
class FWorkerPriority final : public tbb::task_scheduler_observer {
 public:
  explicit FWorkerPriority(tbb::task_arena& Arena) : tbb::task_scheduler_observer(Arena) { observe(true); }
  ~FWorkerPriority() override { observe(false); }
  void on_scheduler_entry(bool bWorker) override {
    thread_local bool bLowered = false;
    if (!bWorker || bLowered) return;
    bLowered = true;
    SetCurrentThreadNameAndPriority("EmbreeWorker", EThreadPriority::BelowNormal);
  }
};

struct FSharedBuilds {
  tbb::task_arena Arena;
  FWorkerPriority Priority{Arena};
  FSharedBuilds() { Arena.initialize(); }
};
}  // namespace

void FEmbreeDevice::Commit(RTCScene Scene, EEmbreeBuild Build) {
  if (!Scene) return;
  if (Build == EEmbreeBuild::CallerOnly) {
    // One slot, kept for the caller: no worker joins.
    thread_local tbb::task_arena Alone(1, 1);
    Alone.execute([Scene] { rtcCommitScene(Scene); });
    return;
  }
  // Never destroyed: a pool task may still be building while the program's statics go at exit.
  static FSharedBuilds* const Shared = new FSharedBuilds();
  Shared->Arena.execute([Scene] { rtcCommitScene(Scene); });
}
