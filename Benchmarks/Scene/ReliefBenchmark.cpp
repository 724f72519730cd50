// Relief of a 20 x 20 m terrain face (cells of 1.633 cm, about 1.5 million of them): from the
// placed scene's offer of the terrain to the first frame that shows all of the relief, with the
// longest game-thread frame on the way; the build on its own thread up to the merged mesh with
// its peak memory; and the hand-over on the game thread that attaches it. No outside tool rebuilds a textured face as a
// displaced grid, so the run sets the build beside the floor any such build has: one plain loop
// writing the same grid's heights from the same height map.
// Run: build/bin/benchmarks/relief
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "BenchmarkRun.h"
#include "Gltf/glTFRuntimeAsset.h"
#include "Loop/GameThreadTasks.h"
#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LumivaleSceneTasks.h"
#include "TestGltf.h"
#include "TestImages.h"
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
    FProcMeshPrepared Prepared = UProceduralMeshComponent::PrepareMeshSections(BuildReliefMesh(Triangles, Map, 3.0f, CellSize()));
    PeakMiB = std::max(PeakMiB, AddedPeakMemoryMiB());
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

// A model of one 20 x 20 m terrain slab whose material asks for 3 cm of relief, read by the kit.
std::shared_ptr<UglTFRuntimeAsset> TerrainAsset() {
  FTestGltf G;
  std::vector<uint8_t> Bgra(256 * 256 * 4);
  const FReliefHeightMap Map = Heights();
  for (std::size_t P = 0; P < Map.Pixels.size(); ++P) Bgra[P * 4] = Bgra[P * 4 + 1] = Bgra[P * 4 + 2] = Map.Pixels[P], Bgra[P * 4 + 3] = 255;
  const std::vector<uint8_t> Png = TestImages::EncodePng(256, 256, Bgra);
  G.Doc["images"].push_back({{"bufferView", G.AddBufferView(Png.data(), Png.size())}, {"mimeType", "image/png"}});
  const int Material = G.AddMaterial({{"extras", {{"korvix_triplanar", {{"relief_mm", 30}, {"height_image", 0}}}}}});
  std::vector<float> P, UV;
  for (int I = 0; I < 8; ++I) {
    const float X = (I & 1) * 20.0f, Y = ((I >> 1) & 1) * 0.2f, Z = ((I >> 2) & 1) * 20.0f;
    P.insert(P.end(), {X, Y, Z});
    UV.insert(UV.end(), {X, Z});
  }
  const int Mesh = G.AddBoxMesh(Material);
  G.Doc["meshes"][Mesh]["primitives"][0]["attributes"]["POSITION"] = G.AddAccessor(G.AddBufferView(P.data(), P.size() * 4), 5126, 8, "VEC3");
  G.Doc["meshes"][Mesh]["primitives"][0]["attributes"]["TEXCOORD_0"] = G.AddAccessor(G.AddBufferView(UV.data(), UV.size() * 4), 5126, 8, "VEC2");
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  const auto Parsed = FglTFRuntimeParser::FromData(G.Glb(), {});
  if (!Parsed.Parser || !Asset->SetParser(Parsed.Parser)) return nullptr;
  return Asset;
}

void BM_ReliefToTheFrameThatShowsIt(benchmark::State& State) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  const std::shared_ptr<UglTFRuntimeAsset> Asset = TerrainAsset();
  FglTFRuntimeMeshBuild Build;
  if (!Context || !Asset || !Asset->GetParser()->BuildStaticMeshData(0, Build)) {
    State.SkipWithError("no renderer or no terrain");
    return;
  }
  FglTFRuntimeStaticMeshConfig Config;
  Config.bAllowCPUAccess = true;
  const std::shared_ptr<UStaticMesh> Mesh = Asset->MakeStaticMesh(Build, Config);
  auto Target = FRenderTarget::Create(1280, 720, ERenderTargetFormat::Color8, false);
  FSceneView View;
  View.ViewLocation = {-1000, 1000, 1200};  // above the slab's middle, looking down on it
  View.ViewRotation = FRotator(-80, 0, 0);
  double Longest = 0, Steady = 0, WithRelief = 0;
  int Frames = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto World = NewObject<UWorld>(nullptr);
    World->BeginPlay();
    AActor* Model = World->SpawnActor<AActor>();
    auto* Terrain = Model->CreateComponent<UStaticMeshComponent>("Terrain");
    Model->SetRootComponent(Terrain);
    (void)Terrain->SetStaticMesh(Mesh);
    FSceneRenderer Renderer;
    FSceneViewState ViewState;
    const auto Frame = [&] {
      const auto Start = std::chrono::steady_clock::now();
      FGameThreadTasks::ProcessUntilIdle();
      Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
      benchmark::DoNotOptimize(Target->ReadPixels().size());
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    };
    Steady = Frame();  // the flat terrain alone
    State.ResumeTiming();
    const auto Relief = [&] {
      std::vector<UProceduralMeshComponent*> Found;
      Model->GetComponents(Found);
      return Found.empty() ? nullptr : Found.front();
    };
    Longest = 0;
    Frames = 0;
    ApplyRelief(Terrain, *Asset, 0);
    do {
      Longest = std::max(Longest, Frame());
      ++Frames;
    } while ((!Relief() || Renderer.GetLastFrameStats().WaitingForUpload > 0) && Frames < 100000);
    State.PauseTiming();
    WithRelief = Frame();  // drawing the relief itself, once it is all there
    FLumivaleSceneTasks::WaitForSceneTasks(30);
    World->EndPlay(EEndPlayReason::Quit);
    State.ResumeTiming();
  }
  State.counters["longest_frame_ms"] = Longest;
  State.counters["flat_frame_ms"] = Steady;
  State.counters["relief_frame_ms"] = WithRelief;
  State.counters["frames"] = Frames;
}
BENCHMARK(BM_ReliefToTheFrameThatShowsIt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenSummarise(argc, argv, [] {
    std::printf("Goal: no frame on the way longer than drawing the scene with its relief plus 16.7 ms; the build off the game thread.\n");
  });
}
