#include "Physics/EmbreeDevice.h"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>
#include <sys/prctl.h>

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

RTCDevice FEmbreeDevice::NewDevice() {
  // Embree asks for huge pages for its build memory, and a new huge page is zeroed whole by the
  // first thread that touches it: Embree touches each new block of a tree while it holds its
  // allocator's one lock, so every other builder spins until 2 MB are cleared (fresh from the
  // system, several milliseconds a block). A million-triangle tree took 3-4 times as long as
  // its work. Plain pages fault in parallel, each on the thread that fills it. The process asks
  // for huge pages nowhere else.
  (void)prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  // A tree's builders take their memory from a few shared slots of Embree's allocator; a
  // million-triangle tree's fifteen builders spun on the slots' lock for about a quarter of their
  // time. With eight slots it builds in about a third less time, and its slowest builds in half.
  return rtcNewDevice("threads=0,alloc_num_main_slots=8");
}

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
