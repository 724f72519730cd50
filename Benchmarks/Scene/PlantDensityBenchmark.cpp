// What a person sees after moving the surroundings panel's plant slider: from the moment the new
// density is applied to the plot to the next frame drawn with the new plants (goal: at most
// 50 ms with the catalogue's first look and its default layers), beside the same frame drawn
// with nothing changed, each timed up to the finished picture read back, as the screen would;
// the difference is what the change itself costs.
// Run: build/bin/benchmarks/plant-density
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/LumivaleSurroundingsCatalogue.h"
#include "World/World.h"

namespace {

void BM_PlantDensityToFrame(benchmark::State& State) {
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  if (!Context) {
    State.SkipWithError(LexToString(Error));
    return;
  }
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  if (Catalogue.Presets.empty()) {
    State.SkipWithError("the catalogue has no looks");
    return;
  }
  const bool bChange = State.range(0) != 0;
  auto World = NewObject<UWorld>(nullptr);
  World->BeginPlay();
  auto* Outdoors = World->SpawnActor<ALumivaleSurroundings>();
  // A 10 x 8 m model, a garden house on its plot.
  const FPlanRect Footprint{-500, -400, 500, 400, true, 0};
  const FVector Sun = FVector(-0.5, 0.6, 0.62).GetSafeNormal();
  const FVector2D Eye(-1400, -300);
  Outdoors->PlaceGround({0, 0}, 640, 160);
  const std::optional<FSurroundingsSettings> Look = Catalogue.Presets.front().Settings;
  const auto AtDensity = [&](float Factor) {
    FSurroundingsOverrides Overrides;
    Overrides.DensityFactor = Factor;
    return ApplySurroundingsOverrides(Look, Overrides, Catalogue);
  };
  Outdoors->PlacePad(Look->Pad, Footprint);
  Outdoors->SetSunDirection(Sun);
  Outdoors->ApplyWeather(ESkyWeather::Clear);
  Outdoors->ApplyGroundAndPlants(AtDensity(1.0f), Footprint, {{Eye, {0, 0}}}, {Sun.X, Sun.Y});

  FSceneRenderer Renderer;
  FSceneView View;
  View.ViewLocation = {Eye.X, Eye.Y, 160};
  View.ViewRotation = FRotator(-5, RadiansToDegrees(std::atan2(-Eye.Y, -Eye.X)), 0);
  FSceneViewState ViewState;
  auto Target = FRenderTarget::Create(1920, 1080, ERenderTargetFormat::Color8, false);
  // The slider's step: the density moves by a tenth, back and forth. Both once first, so the
  // plant meshes are loaded and uploaded before the timing starts.
  for (const float Factor : {1.1f, 1.0f}) {
    Outdoors->ApplyGroundAndPlants(AtDensity(Factor), Footprint, {{Eye, {0, 0}}}, {Sun.X, Sun.Y});
    Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
  }
  bool bDense = false;
  double ApplySeconds = 0;
  for (auto _ : State) {
    if (bChange) {
      bDense = !bDense;
      const auto Start = std::chrono::steady_clock::now();
      Outdoors->ApplyGroundAndPlants(AtDensity(bDense ? 1.1f : 1.0f), Footprint, {{Eye, {0, 0}}}, {Sun.X, Sun.Y});
      ApplySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    }
    Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
    benchmark::DoNotOptimize(Target->ReadPixels().size());
  }
  State.counters["apply_ms"] = State.iterations() ? 1000.0 * ApplySeconds / static_cast<double>(State.iterations()) : 0.0;
  State.counters["plants"] = Outdoors->GetPlantCount();
  State.counters["draws"] = Renderer.GetLastDrawCount();
  World->EndPlay(EEndPlayReason::Quit);
}
BENCHMARK(BM_PlantDensityToFrame)->ArgName("change")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
