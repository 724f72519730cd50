// The scene renderer's frame time on this machine's driver (llvmpipe in CI): the speed test's
// lit plot with a few hundred boxes and their shadows, at the window's usual size and at the
// picture's size.
// Run by hand: ./build/bin/benchmarks/render-benchmarks
#include <benchmark/benchmark.h>

#include "Render/RenderBenchmark.h"
#include "Render/RenderContext.h"
#include "Render/RenderQuality.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Scalability/Scalability.h"
#include "World/World.h"

namespace {

// The frame at the window's usual size at each quality level (0 to 3), so what a level costs
// stands beside the others in one run.
void BM_RenderFrameAtLevel(benchmark::State& State) {
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  if (!Context) { State.SkipWithError(LexToString(Error)); return; }
  Scalability::FQualityLevels Levels;
  Levels.SetFromSingleQualityLevel(static_cast<int32_t>(State.range(0)));
  Scalability::SetQualityLevels(Levels, true);
  FSceneRenderer Renderer;
  Renderer.SetQuality(FRenderQuality::FromConsoleVariables());
  const std::shared_ptr<UWorld> World = MakeRenderBenchmarkScene();
  const FSceneView View = RenderBenchmarkView();
  FSceneViewState ViewState;
  auto Target = FRenderTarget::Create(1280, 720, ERenderTargetFormat::Color8, false);
  for (auto _ : State) {
    Renderer.Render(*World, View, ViewState, *Target, 1 / 60.0f);
    benchmark::DoNotOptimize(Target->ReadPixels().size());
  }
  State.counters["shadow_map"] = Renderer.GetLastFrameStats().ShadowMapSize;
  State.counters["samples"] = Renderer.GetLastFrameStats().Samples;
}
BENCHMARK(BM_RenderFrameAtLevel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State& State) {
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  if (!Context) { State.SkipWithError(LexToString(Error)); return; }
  FSceneRenderer Renderer;
  const std::shared_ptr<UWorld> World = MakeRenderBenchmarkScene();
  const FSceneView View = RenderBenchmarkView();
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
