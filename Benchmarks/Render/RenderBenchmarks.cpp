// The scene renderer's frame time on this machine's driver (llvmpipe in CI): a lit plot with a
// few hundred boxes and their shadows, at the window's usual size and at the picture's size.
// Run by hand: ./build/bin/benchmarks/render-benchmarks
#include <benchmark/benchmark.h>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LightComponent.h"
#include "Scene/StaticMeshComponent.h"
#include "World/World.h"

namespace {

std::shared_ptr<FStaticMeshData> Box(float Size) {
  auto Data = std::make_shared<FStaticMeshData>();
  std::vector<uint32_t> Indices;
  const float H = Size / 2;
  const FVector3f Normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const FVector3f& N : Normals) {
    const uint32_t First = static_cast<uint32_t>(Data->Positions.size());
    const FVector3f U = N.Z != 0 ? FVector3f{1, 0, 0} : FVector3f{0, 0, 1};
    const FVector3f V{N.Y * U.Z - N.Z * U.Y, N.Z * U.X - N.X * U.Z, N.X * U.Y - N.Y * U.X};
    const float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& C : Corners) {
      Data->Positions.push_back({(N.X + U.X * C[0] + V.X * C[1]) * H, (N.Y + U.Y * C[0] + V.Y * C[1]) * H, (N.Z + U.Z * C[0] + V.Z * C[1]) * H + H});
      Data->Normals.push_back(N);
    }
    for (uint32_t I : {0u, 1u, 2u, 0u, 2u, 3u}) Indices.push_back(First + I);
  }
  Data->Indices.Assign(Indices);
  Data->Sections.push_back({0, 0, 12, 0, 23});
  Data->UpdateBounds();
  return Data;
}

void Place(UWorld& World, const std::shared_ptr<UStaticMesh>& Mesh, const FVector& Location, const FVector& Scale) {
  AActor* Actor = World.SpawnActor<AActor>(Location);
  auto* Component = Actor->CreateComponent<UStaticMeshComponent>("Mesh");
  Actor->SetRootComponent(Component);
  Component->SetWorldTransform(FTransform(FRotator(), Location, Scale));
  Component->SetStaticMesh(Mesh);
}

void BM_RenderFrame(benchmark::State& State) {
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  if (!Context) { State.SkipWithError(LexToString(Error)); return; }
  FSceneRenderer Renderer;
  auto World = NewObject<UWorld>(nullptr);
  auto Mesh = NewObject<UStaticMesh>(nullptr);
  auto Material = UMaterialInstanceDynamic::Create(GetBaseMaterial(EBaseMaterialKind::Opaque));
  Material->SetVectorParameterValue(MaterialParameterNames::BaseColorFactor, {0.6f, 0.5f, 0.4f, 1});
  Mesh->StaticMaterials.push_back({Material, "Slot"});
  Mesh->SetRenderData(Box(100));
  Place(*World, Mesh, {0, 0, -1}, {60, 60, 0.01});  // the ground
  for (int X = 0; X < 16; ++X)
    for (int Y = 0; Y < 16; ++Y) Place(*World, Mesh, {X * 250.0 - 2000, Y * 250.0 - 2000, 0}, {1, 1, 1.0 + (X * Y) % 4});
  AActor* SunActor = World->SpawnActor<AActor>();
  auto* Sun = SunActor->CreateComponent<UDirectionalLightComponent>("Sun");
  SunActor->SetRootComponent(Sun);
  Sun->SetWorldRotation(FRotator(-40, 30, 0));
  Sun->SetIntensity(127500);
  FSceneView View;
  View.ViewLocation = {-3000, -2500, 1200};
  View.ViewRotation = FRotator(-20, 40, 0);
  FSceneViewState ViewState;
  auto Target = FRenderTarget::Create(static_cast<int32_t>(State.range(0)), static_cast<int32_t>(State.range(1)), ERenderTargetFormat::Color8, false);
  for (auto _ : State) {
    Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
    benchmark::DoNotOptimize(Target->ReadPixels().size());  // waits for the GPU, as a frame would
  }
  State.counters["draws"] = Renderer.GetLastDrawCount();
}
BENCHMARK(BM_RenderFrame)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
