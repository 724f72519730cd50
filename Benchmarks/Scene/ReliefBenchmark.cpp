// Relief of a 20 x 20 m terrain face (cells of 1.633 cm, about 1.5 million of them): the build
// on its own thread up to the merged mesh, its peak memory, and the hand-over on the game thread
// that attaches it, which must stay within a frame. No outside tool rebuilds a textured face as a
// displaced grid, so the run sets the build beside the floor any such build has: one plain loop
// writing the same grid's heights from the same height map.
// Run: build/bin/benchmarks/relief
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "BenchmarkRun.h"
#include "Scene/LumivaleTerrainRelief.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {

constexpr double Side = 2000;  // cm

// The face as two triangles, a metre a tile.
FReliefTriangles Face() {
  FReliefTriangles T;
  for (const auto& [X, Y] : {std::pair{0.0, 0.0}, {Side, 0.0}, {Side, Side}, {0.0, Side}}) {
    T.Positions.push_back({X, Y, 10});
    T.UVs.push_back({X / 100, Y / 100});
  }
  T.Indices = {0, 2, 1, 0, 3, 2};
  return T;
}

FReliefHeightMap Heights() {
  FReliefHeightMap Map{256, 256, {}};
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) Map.Pixels.push_back(static_cast<uint8_t>((X * 7) ^ (Y * 13)));
  return Map;
}

float CellSize() { return ReliefCellSize(Side * Side).value_or(0); }

void BM_ReliefBuildAndMerge(benchmark::State& State) {
  const FReliefTriangles Triangles = Face();
  const FReliefHeightMap Map = Heights();
  double PeakMiB = 0;
  std::size_t Vertices = 0;
  for (auto _ : State) {
    ResetPeakMemory();
    const double Before = PeakMemoryMiB();
    FProcMeshPrepared Prepared = UProceduralMeshComponent::PrepareMeshSections(BuildReliefMesh(Triangles, Map, 3.0f, CellSize()));
    PeakMiB = std::max(PeakMiB, PeakMemoryMiB() - Before);
    Vertices = Prepared.RenderData ? Prepared.RenderData->NumVertices() : 0;
    benchmark::DoNotOptimize(Prepared);
  }
  State.counters["peak_MiB"] = PeakMiB;
  State.counters["vertices"] = double(Vertices);
}
BENCHMARK(BM_ReliefBuildAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: the same grid's corner heights in one loop, nothing else.
void BM_PlainGridHeights(benchmark::State& State) {
  const FReliefHeightMap Map = Heights();
  const double F = CellSize();
  const int64_t N = static_cast<int64_t>(Side / F) + 1;
  std::vector<float> Grid(static_cast<std::size_t>(N * N));
  for (auto _ : State) {
    for (int64_t K = 0; K < N; ++K)
      for (int64_t I = 0; I < N; ++I)
        Grid[K * N + I] = static_cast<float>(10 + 3 * (0.01 + 0.99 * SampleHeightMap(Map, I * F / 100, K * F / 100)));
    benchmark::DoNotOptimize(Grid.data());
  }
}
BENCHMARK(BM_PlainGridHeights)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The game thread's share: attaching the prepared mesh to the terrain's actor.
void BM_ReliefHandOver(benchmark::State& State) {
  const FReliefTriangles Triangles = Face();
  const FReliefHeightMap Map = Heights();
  const std::vector<FReliefSection> Sections = BuildReliefMesh(Triangles, Map, 3.0f, CellSize());
  UWorld World;
  World.BeginPlay();
  for (auto _ : State) {
    State.PauseTiming();
    FProcMeshPrepared Prepared = UProceduralMeshComponent::PrepareMeshSections(Sections);
    AActor* Terrain = World.SpawnActor<AActor>();
    auto* Flat = Terrain->CreateComponent<UStaticMeshComponent>("Terrain");
    Terrain->SetRootComponent(Flat);
    State.ResumeTiming();
    ApplyReliefMesh(TWeakObjectPtr<UStaticMeshComponent>(Flat), std::move(Prepared));
    State.PauseTiming();
    Terrain->Destroy();
    World.RemovePendingActors();
    State.ResumeTiming();
  }
  World.EndPlay(EEndPlayReason::Quit);
}
BENCHMARK(BM_ReliefHandOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenSummarise(argc, argv, [] {
    std::printf("Goal: the hand-over within a 16.7 ms frame; the build off the game thread, its time and peak memory as shown.\n");
  });
}
