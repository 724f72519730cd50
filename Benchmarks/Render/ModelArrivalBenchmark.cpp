// The frames in which a newly placed model reaches the screen: 20 textures of 2048 x 2048 with
// their mip chains and a mesh of a million triangles appear in the world at once, seen at
// 1920 x 1080. Each frame is timed wall-clock up to its pixels (read back, as a frame waits for
// the GPU) from the frame the model appears until every part is drawn, then a few steady frames
// of the same view. Beside it, in the same run, the same with no upload budget: everything goes
// up in the first frame, as before the budget. Counters: longest_ms (the worst frame),
// steady_ms, worst_over_steady and frames_to_whole (frames until the whole model shows).
// Run: build/bin/benchmarks/model-arrival
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LightComponent.h"
#include "Scene/Material.h"
#include "Scene/StaticMesh.h"
#include "Scene/StaticMeshComponent.h"
#include "Scene/Texture2D.h"
#include "World/World.h"

namespace {

using FClock = std::chrono::steady_clock;

std::shared_ptr<UTexture2D> MakeTexture(int Seed) {
  auto Texture = UTexture2D::CreateTransient(2048, 2048, std::vector<uint8_t>(size_t(2048) * 2048 * 4, uint8_t(40 + Seed * 9)));
  for (int32_t Size = 1024; Size >= 1; Size /= 2) Texture->Mips.push_back({Size, Size, std::vector<uint8_t>(size_t(Size) * Size * 4, uint8_t(Seed * 7))});
  return Texture;
}

// A floor of Cells x Cells quads, 20 m wide, in 20 strips of its own material each.
std::shared_ptr<FStaticMeshData> MakeFloor(int Cells) {
  auto Data = std::make_shared<FStaticMeshData>();
  Data->UVChannels.emplace_back();
  for (int Y = 0; Y <= Cells; ++Y)
    for (int X = 0; X <= Cells; ++X) {
      Data->Positions.push_back({float(-1000 + 2000.0 * X / Cells), float(-1000 + 2000.0 * Y / Cells), 0});
      Data->Normals.push_back({0, 0, 1});
      Data->Tangents.push_back({1, 0, 0, 1});
      Data->UVChannels[0].push_back({float(X) / 16, float(Y) / 16});
    }
  std::vector<uint32_t> Indices;
  const int Rows = Cells / 20;
  for (int Strip = 0; Strip < 20; ++Strip) {
    FStaticMeshSection Section;
    Section.MaterialIndex = Strip;
    Section.FirstIndex = uint32_t(Indices.size());
    for (int Y = Strip * Rows; Y < (Strip + 1) * Rows; ++Y)
      for (int X = 0; X < Cells; ++X) {
        const uint32_t A = uint32_t(Y * (Cells + 1) + X), B = A + 1, C = A + uint32_t(Cells + 1), D = C + 1;
        Indices.insert(Indices.end(), {A, D, B, A, C, D});
      }
    Section.NumTriangles = uint32_t((Indices.size() - Section.FirstIndex) / 3);
    Section.MaxVertexIndex = uint32_t(Data->Positions.size() - 1);
    Data->Sections.push_back(Section);
  }
  Data->Indices.Assign(Indices);
  Data->UpdateBounds();
  return Data;
}

void ModelArrives(benchmark::State& State, size_t Budget) {
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  if (!Context) {
    State.SkipWithError(LexToString(Error));
    return;
  }
  auto Target = FRenderTarget::Create(1920, 1080, ERenderTargetFormat::Color8, false);
  FSceneView View;
  View.ViewLocation = {-1300, 0, 600};
  View.ViewRotation = FRotator(-30, 0, 0);
  View.FieldOfViewDegrees = 75;
  const std::shared_ptr<FStaticMeshData> Floor = MakeFloor(700);  // 980,000 triangles
  std::vector<std::shared_ptr<UTexture2D>> Textures;
  for (int T = 0; T < 20; ++T) Textures.push_back(MakeTexture(T));
  double Longest = 0, Steady = 0;
  int FramesToWhole = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto World = NewObject<UWorld>(nullptr);
    AActor* Sun = World->SpawnActor<AActor>();
    auto* Light = Sun->CreateComponent<UDirectionalLightComponent>("Sun");
    Sun->SetRootComponent(Light);
    Light->SetWorldRotation(FRotator(-45, 30, 0));
    FSceneRenderer Renderer;
    Renderer.SetUploadBudget(Budget);
    FSceneViewState ViewState;
    auto Frame = [&] {
      const auto Start = FClock::now();
      Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
      benchmark::DoNotOptimize(Target->ReadPixels().size());
      return std::chrono::duration<double, std::milli>(FClock::now() - Start).count();
    };
    (void)Frame();  // the empty world: shaders and targets made
    State.ResumeTiming();
    // The model appears, as the kit's last part arrives.
    AActor* Model = World->SpawnActor<AActor>();
    auto* Part = Model->CreateComponent<UStaticMeshComponent>("Floor");
    Model->SetRootComponent(Part);
    auto Mesh = NewObject<UStaticMesh>(nullptr);
    for (int T = 0; T < 20; ++T) {
      auto Material = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
      Material->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture, Textures[T]);
      Mesh->StaticMaterials.push_back({Material, "Strip"});
    }
    (void)Mesh->SetRenderData(Floor);
    Part->SetStaticMesh(Mesh);
    Longest = 0;
    FramesToWhole = 0;
    do {
      Longest = std::max(Longest, Frame());
      ++FramesToWhole;
    } while (Renderer.GetLastFrameStats().WaitingForUpload > 0 && FramesToWhole < 200);
    Steady = std::numeric_limits<double>::max();
    for (int I = 0; I < 3; ++I) Steady = std::min(Steady, Frame());
  }
  State.counters["longest_ms"] = Longest;
  State.counters["steady_ms"] = Steady;
  State.counters["worst_over_steady"] = Longest / Steady;
  State.counters["frames_to_whole"] = FramesToWhole;
}

void BM_ModelArrivesWithinTheUploadBudget(benchmark::State& State) { ModelArrives(State, FSceneRenderer::DefaultUploadBudgetBytes); }
void BM_ModelArrivesAllInOneFrame(benchmark::State& State) { ModelArrives(State, std::numeric_limits<size_t>::max()); }

}  // namespace

BENCHMARK(BM_ModelArrivesWithinTheUploadBudget)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelArrivesAllInOneFrame)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
