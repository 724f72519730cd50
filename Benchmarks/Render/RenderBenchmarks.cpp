// The scene renderer's frame time on this machine's driver (llvmpipe in CI): the speed test's
// lit plot with a few hundred boxes and their shadows, at the window's usual size and at the
// picture's size.
// Run by hand: ./build/bin/benchmarks/render-benchmarks
#include <benchmark/benchmark.h>

#include "Render/RenderBenchmark.h"
#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "World/World.h"

namespace {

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
