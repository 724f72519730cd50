#include <gtest/gtest.h>

#include <embree3/rtcore.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <oneapi/tbb/info.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Loop/ThreadPool.h"
#include "Physics/CollisionMesh.h"
#include "Physics/CollisionScene.h"
#include "Physics/EmbreeDevice.h"

namespace {

// Every thread that allocates for a build: Embree asks its device's monitor from each of them.
struct FBuildThreads {
  std::mutex Mutex;
  std::set<pid_t> Ids;
  static bool Record(void* Self, ssize_t, bool) {
    auto* Threads = static_cast<FBuildThreads*>(Self);
    std::lock_guard Lock(Threads->Mutex);
    Threads->Ids.insert(static_cast<pid_t>(syscall(SYS_gettid)));
    return true;
  }
};

// A grid of Cells x Cells quads, enough triangles that Embree builds in parallel.
struct FGrid {
  std::vector<float> Positions;
  std::vector<uint32_t> Indices;
  explicit FGrid(int Cells) {
    for (int Y = 0; Y <= Cells; ++Y)
      for (int X = 0; X <= Cells; ++X) Positions.insert(Positions.end(), {float(X), float(Y), float((X * 7 + Y * 3) % 5)});
    Positions.push_back(0);  // Embree reads the last vertex as 16 bytes
    const auto At = [Cells](int X, int Y) { return uint32_t(Y * (Cells + 1) + X); };
    for (int Y = 0; Y < Cells; ++Y)
      for (int X = 0; X < Cells; ++X) Indices.insert(Indices.end(), {At(X, Y), At(X + 1, Y), At(X + 1, Y + 1), At(X, Y), At(X + 1, Y + 1), At(X, Y + 1)});
  }
};

// A scene of Device holding the grid, not yet built.
RTCScene GridScene(RTCDevice Device, const FGrid& Grid) {
  RTCScene Scene = rtcNewScene(Device);
  RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
  rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, Grid.Positions.data(), 0, 3 * sizeof(float),
                             Grid.Positions.size() / 3);
  rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, Grid.Indices.data(), 0, 3 * sizeof(uint32_t),
                             Grid.Indices.size() / 3);
  rtcCommitGeometry(Geometry);
  rtcAttachGeometry(Scene, Geometry);
  rtcReleaseGeometry(Geometry);
  return Scene;
}

// Builds the grid's tree the given way on a thread of its own; answers the threads that took part.
std::set<pid_t> BuildOnAThread(const FGrid& Grid, EEmbreeBuild Build, pid_t& OutCaller) {
  FBuildThreads Threads;
  std::thread Caller([&] {
    OutCaller = static_cast<pid_t>(syscall(SYS_gettid));
    RTCDevice Device = rtcNewDevice(nullptr);
    rtcSetDeviceMemoryMonitorFunction(Device, &FBuildThreads::Record, &Threads);
    RTCScene Scene = GridScene(Device, Grid);
    FEmbreeDevice::Commit(Scene, Build);
    EXPECT_EQ(rtcGetDeviceError(Device), RTC_ERROR_NONE);
    rtcReleaseScene(Scene);
    rtcReleaseDevice(Device);
  });
  Caller.join();
  return Threads.Ids;
}

// Builds the grid's tree in the collision device as a placing pool task would.
void BuildShared(const FGrid& Grid) {
  RTCDevice Device = FEmbreeDevice::Get();
  RTCScene Scene = GridScene(Device, Grid);
  FEmbreeDevice::Commit(Scene, EEmbreeBuild::Shared);
  rtcReleaseScene(Scene);
}

int NiceOf(pid_t Thread) { return getpriority(PRIO_PROCESS, static_cast<id_t>(Thread)); }

TEST(EmbreeBuildTest, SharedBuildsRunTheirWorkersBelowNormalAndBackgroundBuildsStayOnTheCaller) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: Embree builds alone anyway";
  const FGrid Grid(400);  // 320,000 triangles

  pid_t Caller = 0;
  const std::set<pid_t> Shared = BuildOnAThread(Grid, EEmbreeBuild::Shared, Caller);
  EXPECT_GT(Shared.size(), 1u) << "the workers took part";
  for (pid_t Thread : Shared) {
    if (Thread == Caller) continue;
    errno = 0;
    const int Nice = NiceOf(Thread);
    // A worker may have ended since; the ones still there are below normal (lower still when the
    // program was started lower and may not raise them).
    if (errno == 0) {
      EXPECT_GE(Nice, 5) << "worker " << Thread;
    }
  }

  const std::set<pid_t> Alone = BuildOnAThread(Grid, EEmbreeBuild::CallerOnly, Caller);
  EXPECT_EQ(Alone, std::set<pid_t>{Caller});
}

// A model's parts build side by side on the pool: a mesh of one piece builds on its own thread
// unless its caller asks for the workers; a larger one always has them.
TEST(EmbreeBuildTest, AMeshOfOnePieceBuildsOnItsCallerAloneUnlessAskedAndALargerOneWithTheWorkers) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: Embree builds alone anyway";
  struct FCase {
    int Cells;  // 180: 64,800 triangles, one piece; 400: 320,000
    EOnePieceBuild OnePiece;
    bool bAlone;
  };
  for (const FCase& Case : {FCase{180, EOnePieceBuild::Alone, true}, FCase{180, EOnePieceBuild::WithWorkers, false},
                            FCase{400, EOnePieceBuild::Alone, false}}) {
    const FGrid Grid(Case.Cells);
    FBuildThreads Threads;
    rtcSetDeviceMemoryMonitorFunction(FEmbreeDevice::Get(), &FBuildThreads::Record, &Threads);
    pid_t Caller = 0;
    std::shared_ptr<const FCollisionMesh> Mesh;
    std::thread([&] {
      Caller = static_cast<pid_t>(syscall(SYS_gettid));
      Mesh = FCollisionMesh::Build(Grid.Positions, Grid.Indices, Case.OnePiece);
    }).join();
    rtcSetDeviceMemoryMonitorFunction(FEmbreeDevice::Get(), nullptr, nullptr);
    ASSERT_TRUE(Mesh) << Case.Cells;
    EXPECT_EQ(Mesh->GetTriangleCount(), Grid.Indices.size() / 3);
    if (Case.bAlone) EXPECT_EQ(Threads.Ids, std::set<pid_t>{Caller}) << Case.Cells;
    else EXPECT_GT(Threads.Ids.size(), 1u) << Case.Cells << (Case.OnePiece == EOnePieceBuild::WithWorkers ? " with workers" : "");
  }
}

// The program may end while the pool still builds (a file given up, a window closed): the pool
// finishes its tasks as the program's statics go, and the builds must still find their threads.
TEST(EmbreeBuildTest, BuildsStillRunningWhenTheProgramEndsFinishCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static const FGrid Grid(300);
        FThreadPool& Pool = FThreadPool::Get();  // made before the builds' own threads, so it ends after them
        BuildShared(Grid);
        for (int Build = 0; Build < 32; ++Build) Pool.Post([] { BuildShared(Grid); });
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Shared builds whose every building thread is held inside the tree build (a user geometry's
// bounds wait for Release), so that no place among the shared builders is free.
struct FHeldBuilds {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::set<pid_t> Held;
  bool bReleased = false;
  std::vector<std::thread> Builders;

  static void Bounds(const RTCBoundsFunctionArguments* Args) {
    auto* Self = static_cast<FHeldBuilds*>(Args->geometryUserPtr);
    std::unique_lock Lock(Self->Mutex);
    Self->Held.insert(static_cast<pid_t>(syscall(SYS_gettid)));
    Self->Changed.notify_all();
    Self->Changed.wait(Lock, [Self] { return Self->bReleased; });
    *Args->bounds_o = {0, 0, 0, 0, 1, 1, 1, 0};
  }
  // Answers whether Threads threads came to be held.
  bool Hold(std::size_t Threads) {
    for (std::size_t B = 0; B < Threads; ++B)
      Builders.emplace_back([this] {
        RTCDevice Device = FEmbreeDevice::Get();
        RTCScene Scene = rtcNewScene(Device);
        RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(Geometry, 100000);
        rtcSetGeometryUserData(Geometry, this);
        rtcSetGeometryBoundsFunction(Geometry, &FHeldBuilds::Bounds, nullptr);
        rtcCommitGeometry(Geometry);
        rtcAttachGeometry(Scene, Geometry);
        rtcReleaseGeometry(Geometry);
        FEmbreeDevice::Commit(Scene, EEmbreeBuild::Shared);
        rtcReleaseScene(Scene);
      });
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, std::chrono::seconds(20), [&] { return Held.size() >= Threads; });
  }
  void Release() {
    {
      std::lock_guard Lock(Mutex);
      bReleased = true;
    }
    Changed.notify_all();
    for (std::thread& Builder : Builders) Builder.join();
  }
};

// The game thread traces while the pool builds the parts it places: its commit of what changed
// must not wait for a place among those builds.
TEST(EmbreeBuildTest, ATraceCommitsTheWorldWhileEverySharedBuilderIsBusy) {
  FCollisionScene World;
  const std::optional<FCollisionScene::FPartId> Wall =
      World.AddPart(FCollisionMesh::Build({100, -500, 0, 100, 500, 0, 100, 500, 300}, {0, 1, 2}), FTransform::Identity(), nullptr, nullptr);
  ASSERT_TRUE(Wall);

  FHeldBuilds Busy;
  const std::size_t Places = static_cast<std::size_t>(tbb::info::default_concurrency());
  if (!Busy.Hold(Places)) {
    Busy.Release();
    GTEST_SKIP() << "the shared builders could not all be held";
  }
  auto Trace = std::async(std::launch::async, [&World] {
    FHitResult Hit;
    return World.LineTrace({0, 0, 50}, {300, 0, 50}, FCollisionQueryParams("Test", true, nullptr), Hit);
  });
  const bool bTracedWhileBusy = Trace.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  Busy.Release();
  EXPECT_TRUE(bTracedWhileBusy) << "the trace waited for the shared builds";
  EXPECT_TRUE(Trace.get());
}

}  // namespace
