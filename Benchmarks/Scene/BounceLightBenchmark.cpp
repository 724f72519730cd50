// The distance-field build as a person waits for it (from the request to the finished field)
// for a room shell and a 200k-triangle mesh, at 1, 8 and 15 worker threads, beside Embree's own
// incoherent single-ray throughput on the same mesh in the same run: voxels/s and the share of
// the machine's ray rate the build reaches. And the latency from cancelling a running build to
// an idle pool.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Loop/ThreadPool.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/Material.h"
#include "Scene/StaticMesh.h"

namespace {

void AddBox(FBounceLightMesh& Mesh, const FVector& Min, const FVector& Max) {
  static const int Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const uint32_t Base = static_cast<uint32_t>(Mesh.Positions.size());
  for (int C = 0; C < 8; ++C)
    Mesh.Positions.push_back({float((C & 1) ? Max.X : Min.X), float((C & 2) ? Max.Y : Min.Y), float((C & 4) ? Max.Z : Min.Z)});
  for (const auto& F : Faces)
    for (int I : {F[0], F[2], F[1], F[0], F[3], F[2]}) Mesh.Triangles.push_back(Base + uint32_t(I));
}

// A 10 x 8 x 3 m room: floor, ceiling and four 20 cm walls.
FBounceLightMesh RoomShell() {
  FBounceLightMesh Mesh;
  AddBox(Mesh, {0, 0, -20}, {1000, 800, 0});
  AddBox(Mesh, {0, 0, 300}, {1000, 800, 320});
  AddBox(Mesh, {0, 0, 0}, {20, 800, 300});
  AddBox(Mesh, {980, 0, 0}, {1000, 800, 300});
  AddBox(Mesh, {20, 0, 0}, {980, 20, 300});
  AddBox(Mesh, {20, 780, 0}, {980, 800, 300});
  return Mesh;
}

// A bumpy 200k-triangle sheet over 4 x 4 m.
FBounceLightMesh DenseSheet() {
  FBounceLightMesh Mesh;
  const int N = 316;  // 316 x 316 quads, two triangles each
  for (int Y = 0; Y <= N; ++Y)
    for (int X = 0; X <= N; ++X)
      Mesh.Positions.push_back({float(X * 400.0 / N), float(Y * 400.0 / N), float(20 * std::sin(X * 0.1) * std::cos(Y * 0.13))});
  for (int Y = 0; Y < N; ++Y)
    for (int X = 0; X < N; ++X) {
      const uint32_t A = uint32_t(Y * (N + 1) + X), B = A + 1, C = A + uint32_t(N + 1), D = C + 1;
      Mesh.Triangles.insert(Mesh.Triangles.end(), {A, D, B, A, C, D});
    }
  return Mesh;
}

void Finish(FBounceLightMesh& Mesh) {
  Mesh.TriangleTwoSided.assign(Mesh.Triangles.size() / 3, 0);
  Mesh.Positions.push_back({});
}

// Embree's incoherent single rays from the mesh's box in random directions, on Threads threads.
double EmbreeRaysPerSecond(const FBounceLightMesh& Mesh, int Threads) {
  RTCDevice Device = rtcNewDevice(nullptr);
  RTCScene Scene = rtcNewScene(Device);
  RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
  rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, Mesh.Positions.data(), 0, 12, Mesh.NumVertices());
  rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, Mesh.Triangles.data(), 0, 12, Mesh.Triangles.size() / 3);
  rtcCommitGeometry(Geometry);
  rtcAttachGeometry(Scene, Geometry);
  rtcReleaseGeometry(Geometry);
  rtcCommitScene(Scene);
  RTCBounds Bounds;
  rtcGetSceneBounds(Scene, &Bounds);
  constexpr int RaysPerThread = 400000;
  const auto Start = std::chrono::steady_clock::now();
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T) {
    Workers.emplace_back([&, T] {
      std::mt19937 Random(1234 + T);
      std::uniform_real_distribution<float> Unit(0, 1), Signed(-1, 1);
      RTCIntersectContext Context;
      for (int I = 0; I < RaysPerThread; ++I) {
        rtcInitIntersectContext(&Context);
        RTCRayHit Ray{};
        Ray.ray.org_x = Bounds.lower_x + Unit(Random) * (Bounds.upper_x - Bounds.lower_x);
        Ray.ray.org_y = Bounds.lower_y + Unit(Random) * (Bounds.upper_y - Bounds.lower_y);
        Ray.ray.org_z = Bounds.lower_z + Unit(Random) * (Bounds.upper_z - Bounds.lower_z);
        Ray.ray.dir_x = Signed(Random), Ray.ray.dir_y = Signed(Random), Ray.ray.dir_z = Signed(Random);
        Ray.ray.tfar = 1e30f;
        Ray.ray.mask = 0xFFFFFFFFu;
        Ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(Scene, &Context, &Ray);
      }
    });
  }
  for (std::thread& W : Workers) W.join();
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  rtcReleaseScene(Scene);
  rtcReleaseDevice(Device);
  return double(RaysPerThread) * Threads / Seconds;
}

void BuildField(benchmark::State& State, FBounceLightMesh Mesh) {
  Finish(Mesh);
  const int Threads = static_cast<int>(State.range(0));
  FThreadPool Pool(std::max(Threads - 1, 1), "BenchPool");  // the caller works too
  const FBounceLightSizes Sizes;  // 512: at most 37 bricks per axis
  int64_t Voxels = 0;
  for (auto _ : State) {
    const auto Field = BuildBounceLightField(Mesh, 1.0f, Sizes, CurrentBounceLightGeneration(), Pool);
    if (!Field) State.SkipWithError("no field");
    const int32_t* N = Field ? Field->Mips[0].IndirectionDimensions : nullptr;
    if (N) Voxels += int64_t(N[0]) * N[1] * N[2] * 512;
  }
  State.counters["voxels_per_s"] = benchmark::Counter(double(Voxels), benchmark::Counter::kIsRate);
  State.counters["embree_rays_per_s"] = EmbreeRaysPerSecond(Mesh, Threads);
}

void BM_RoomShellField(benchmark::State& State) { BuildField(State, RoomShell()); }
void BM_DenseMeshField(benchmark::State& State) { BuildField(State, DenseSheet()); }
BENCHMARK(BM_RoomShellField)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DenseMeshField)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// From CancelBounceLight to the pool's next free worker, while a large build runs.
void BM_CancelToIdle(benchmark::State& State) {
  FBounceLightMesh Mesh = DenseSheet();
  Finish(Mesh);
  FThreadPool Pool(7, "BenchPool");
  for (auto _ : State) {
    std::atomic<bool> bDone{false};
    const int32_t Generation = CurrentBounceLightGeneration();
    Pool.Post([&] {
      (void)BuildBounceLightField(Mesh, 1.0f, FBounceLightSizes{}, Generation, Pool);
      bDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto Start = std::chrono::steady_clock::now();
    CancelBounceLight();
    while (!bDone) std::this_thread::yield();
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
  }
}
BENCHMARK(BM_CancelToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
