// The surroundings' game-thread work: one plant scatter of 6 layers of about 50,000 cells each
// with 30 view lines, 200 obstacles and the limit of 4000 plants (goal: under 20 ms on one
// core), and one clamp of the sun's hour (goal: under 1 ms). Then what the plants cost a person
// looking at the plot: a 1920 x 1080 frame with the catalogue's 4000 plants beside the same
// frame without them, and a step of the plant slider up to the next frame drawn, each timed up
// to the finished picture read back.
// Run: build/bin/benchmarks/surroundings
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scene/LumivalePlantScatter.h"
#include "Scene/LumivaleSunSky.h"
#include "Scene/LumivaleSurroundings.h"
#include "World/World.h"

namespace {

FPlanRect Rect(double X0, double Y0, double X1, double Y1) { return {X0, Y0, X1, Y1, true, 0}; }

void BM_ScatterPlants(benchmark::State& State) {
  FSurroundingsCatalogue Catalogue;
  for (const char* Kind : {"oak", "birch", "pine", "shrub", "grass", "flowers"})
    Catalogue.PlantKinds[Kind] = {{std::string(Kind) + ".glb#A", std::string(Kind) + ".glb#B"}, 20000};
  Catalogue.MaxPlants = 4000;
  FSurroundingsSettings Settings;
  Settings.Seed = 42;
  const char* Kinds[6] = {"oak", "birch", "pine", "shrub", "grass", "flowers"};
  for (int I = 0; I < 6; ++I) {
    FSurroundingsLayer L;
    L.Plants = {{Kinds[I], 1}, {Kinds[(I + 1) % 6], 1}};
    L.BandFrom = 0.2f;
    L.BandTo = 40;  // far enough that the grid is rescaled to about 50,000 cells
    L.Density = 0.5f;
    L.Most = 1000;
    L.SizeJitter = 0.2f;
    L.bBlocksView = I < 4;
    L.bBlocksSun = I == 3;
    Settings.Layers.push_back(L);
  }
  const FPlanRect Footprint = Rect(-600, -400, 600, 400);
  std::vector<FPlanSegment> Views;
  for (int I = 0; I < 30; ++I) {
    const double A = I * 2 * 3.14159265 / 30;
    Views.push_back({{std::cos(A) * 5000, std::sin(A) * 5000}, {0, 0}});
  }
  std::vector<FPlantObstacle> Obstacles;
  for (int I = 0; I < 200; ++I) {
    const double X = (I % 20 - 10) * 2000.0, Y = (I / 20 - 5) * 2000.0;
    Obstacles.push_back({Rect(X, Y, X + 300, Y + 300), false});
  }
  auto Size = [](const std::string& Kind) { return Kind == "grass" || Kind == "flowers" ? 40.0f : Kind == "shrub" ? 150.0f : 700.0f; };
  size_t Plants = 0;
  for (auto _ : State) {
    const auto Result = ScatterPlants(Settings, Catalogue, Footprint, Footprint, Views, {0.4, -0.7}, Size, Obstacles);
    Plants = Result.size();
    benchmark::DoNotOptimize(Result.data());
  }
  State.counters["plants"] = static_cast<double>(Plants);
}
BENCHMARK(BM_ScatterPlants)->Unit(benchmark::kMillisecond);

void BM_ClampSunHour(benchmark::State& State) {
  FSunSettings Berlin;
  Berlin.Latitude = 52.52;
  Berlin.Longitude = 13.405;
  Berlin.UtcOffsets = {{0, 120}};
  const int64_t Day = ParseIso8601("2026-06-21").value();
  double Hour = 0;
  for (auto _ : State) {
    Hour = ClampSunHour(Berlin, Day, 3.0, false);
    benchmark::DoNotOptimize(Hour);
  }
  State.counters["hour"] = Hour;
}
BENCHMARK(BM_ClampSunHour)->Unit(benchmark::kMicrosecond);

// Trees, shrubs and a dense meadow of grass and flowers around a 10 x 8 m model: enough cells
// that the catalogue's limit, not the layers, ends the scatter.
FSurroundingsSettings FullPlot() {
  FSurroundingsSettings Settings;
  Settings.Seed = 5;
  Settings.Ground = "grass";
  Settings.Pad = FSurroundingsPad{"paving", "concrete", 0.15f};
  // Id, plants, band from and to, density, spacing, most, size jitter, blocks the view.
  Settings.Layers = {{"trees", {{"oak", 1}, {"birch", 2}, {"pine", 1}}, 1.2f, 6, 0.6f, 1, 300, 0.3f, true},
                     {"shrubs", {{"shrub", 1}}, 0.2f, 3, 0.6f, 1, 700, 0.3f, true},
                     {"meadow", {{"grass", 2}, {"flowers", 1}}, 0.05f, 3, 1, 1, 4000, 0.3f, false}};
  return Settings;
}

// A 10 x 8 m model's plot in clear weather, seen from the person's eye in front of it, drawn
// into a 1920 x 1080 picture.
struct FPlotView {
  std::unique_ptr<FRenderContext> Context;
  std::shared_ptr<UWorld> World;
  ALumivaleSurroundings* Outdoors = nullptr;
  const FPlanRect Footprint{-500, -400, 500, 400, true, 0};
  const FVector Sun = FVector(-0.5, 0.6, 0.62).GetSafeNormal();
  const FVector2D Eye{-1400, -300};
  std::unique_ptr<FSceneRenderer> Renderer;  // made once the context exists
  FSceneView View;
  FSceneViewState ViewState;
  std::unique_ptr<FRenderTarget> Target;

  // False (the benchmark skipped) without a graphics context.
  bool Start(benchmark::State& State, const std::optional<FSurroundingsPad>& Pad) {
    ERenderContextError Error = ERenderContextError::None;
    Context = FRenderContext::CreateHeadless(Error);
    if (!Context) {
      State.SkipWithError(LexToString(Error));
      return false;
    }
    Renderer = std::make_unique<FSceneRenderer>();
    World = NewObject<UWorld>(nullptr);
    World->BeginPlay();
    Outdoors = World->SpawnActor<ALumivaleSurroundings>();
    Outdoors->PlaceGround({0, 0}, 640, 160);
    Outdoors->PlacePad(Pad, Footprint);
    Outdoors->SetSunDirection(Sun);
    Outdoors->ApplyWeather(ESkyWeather::Clear);
    View.ViewLocation = {Eye.X, Eye.Y, 160};
    View.ViewRotation = FRotator(-5, RadiansToDegrees(std::atan2(-Eye.Y, -Eye.X)), 0);
    Target = FRenderTarget::Create(1920, 1080, ERenderTargetFormat::Color8, false);
    return true;
  }
  void Plant(const std::optional<FSurroundingsSettings>& Settings) {
    Outdoors->ApplyGroundAndPlants(Settings, Footprint, {{Eye, {0, 0}}}, {Sun.X, Sun.Y});
  }
  // One frame, waiting for the picture as the screen would.
  void Draw() {
    Renderer->Render(*World, View, ViewState, *Target, 1 / 60.0f);
    benchmark::DoNotOptimize(Target->ReadPixels().size());
  }
  void Finish(benchmark::State& State) {
    State.counters["plants"] = Outdoors->GetPlantCount();
    State.counters["draws"] = Renderer->GetLastDrawCount();
    World->EndPlay(EEndPlayReason::Quit);
  }
};

void BM_PlotFrame(benchmark::State& State) {
  FPlotView Plot;
  FSurroundingsSettings Settings = FullPlot();
  if (!Plot.Start(State, Settings.Pad)) return;
  if (State.range(0) == 0) Settings.Layers.clear();
  Plot.Plant(Settings);
  Plot.Draw();  // the first frame uploads the meshes
  for (auto _ : State) Plot.Draw();
  Plot.Finish(State);
}
BENCHMARK(BM_PlotFrame)->ArgName("plants")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a person sees after moving the plant slider one step: from the moment the new density is
// applied to the plot to the next frame drawn with the new plants (goal: at most 50 ms with the
// catalogue's first look and its default layers), beside the same frame drawn with nothing
// changed; the difference is what the change itself costs.
void BM_PlantDensityToFrame(benchmark::State& State) {
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  if (Catalogue.Presets.empty()) {
    State.SkipWithError("the catalogue has no looks");
    return;
  }
  const std::optional<FSurroundingsSettings> Look = Catalogue.Presets.front().Settings;
  const auto AtDensity = [&](float Factor) {
    FSurroundingsOverrides Overrides;
    Overrides.DensityFactor = Factor;
    return ApplySurroundingsOverrides(Look, Overrides, Catalogue);
  };
  FPlotView Plot;
  if (!Plot.Start(State, Look->Pad)) return;
  // The slider's step moves the density by a tenth, back and forth; both once first, so the
  // plant meshes are loaded and uploaded before the timing starts.
  for (const float Factor : {1.1f, 1.0f}) {
    Plot.Plant(AtDensity(Factor));
    Plot.Draw();
  }
  const bool bChange = State.range(0) != 0;
  bool bDense = false;
  double ApplySeconds = 0;
  for (auto _ : State) {
    if (bChange) {
      bDense = !bDense;
      const auto Begin = std::chrono::steady_clock::now();
      Plot.Plant(AtDensity(bDense ? 1.1f : 1.0f));
      ApplySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
    }
    Plot.Draw();
  }
  State.counters["apply_ms"] = State.iterations() ? 1000.0 * ApplySeconds / static_cast<double>(State.iterations()) : 0.0;
  Plot.Finish(State);
}
BENCHMARK(BM_PlantDensityToFrame)->ArgName("change")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
