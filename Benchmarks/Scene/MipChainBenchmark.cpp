// The mip chain of one model texture, as the image hook builds it on a loading thread: a
// 2048 x 2048 picture (colour in linear light, and data as it is) and a 3000 x 1000 one whose
// first level is resized before the halvings.
// Run: build/bin/benchmarks/mip-chain
#include <benchmark/benchmark.h>

#include "Scene/LumivaleImageHook.h"

namespace {
std::vector<uint8_t> Gradient(int W, int H) {
  std::vector<uint8_t> Pixels(static_cast<size_t>(W) * H * 4);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uint8_t* P = &Pixels[(static_cast<size_t>(Y) * W + X) * 4];
      P[0] = static_cast<uint8_t>(X), P[1] = static_cast<uint8_t>(Y), P[2] = static_cast<uint8_t>(X ^ Y), P[3] = 255;
    }
  return Pixels;
}

void MipChain(benchmark::State& State, int W, int H, bool bColour) {
  const std::vector<uint8_t> Picture = Gradient(W, H);
  size_t Levels = 0;
  for (auto _ : State) {
    State.PauseTiming();
    std::vector<FglTFRuntimeMipMap> Mips{{0, EPixelFormat::PF_B8G8R8A8, W, H, Picture}};
    State.ResumeTiming();
    FLumivaleImageHook::MakeImageMipChain(Mips, bColour, 192, 2048);
    Levels = Mips.size();
    benchmark::DoNotOptimize(Mips);
  }
  State.counters["levels"] = static_cast<double>(Levels);
}

void BM_MipChain_2048Colour(benchmark::State& State) { MipChain(State, 2048, 2048, true); }
void BM_MipChain_2048Data(benchmark::State& State) { MipChain(State, 2048, 2048, false); }
void BM_MipChain_3000x1000Colour(benchmark::State& State) { MipChain(State, 3000, 1000, true); }
}  // namespace

BENCHMARK(BM_MipChain_2048Colour)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MipChain_2048Data)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MipChain_3000x1000Colour)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
