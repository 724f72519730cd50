// Loading and placing a model against tinygltf alone parsing the same bytes, with the peak memory
// of each against the file's size and the longest game-thread frame while placing.
// Run: build/bin/benchmarks/scene-load
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include "BenchmarkRun.h"
#include "Gltf/TinyGltfInclude.h"
#include "SceneTestWorld.h"
#include "TestGltf.h"
#include "TestImages.h"

namespace {
double ThreadCpuMs() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return Now.tv_sec * 1e3 + Now.tv_nsec / 1e6;
}

// 1,000,000 triangles in 20 meshes, each with its own material and 2048 x 2048 JPEG texture.
const std::vector<uint8_t>& GeneratedModel() {
  static const std::vector<uint8_t> Bytes = [] {
    FTestGltf G;
    constexpr int Columns = 250, Rows = 100;  // 50,000 triangles a mesh
    for (int M = 0; M < 20; ++M) {
      std::vector<uint8_t> Pixels(2048 * 2048 * 4);
      for (int Y = 0; Y < 2048; ++Y)
        for (int X = 0; X < 2048; ++X) {
          uint8_t* P = &Pixels[(static_cast<size_t>(Y) * 2048 + X) * 4];
          P[0] = static_cast<uint8_t>(X * 255 / 2047), P[1] = static_cast<uint8_t>(Y * 255 / 2047), P[2] = static_cast<uint8_t>((X ^ Y) + M), P[3] = 255;
        }
      const int Texture = G.AddTexture(TestImages::EncodeJpeg(2048, 2048, Pixels), "image/jpeg");
      const int Material = G.AddMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Texture}}}}}});
      std::vector<float> Positions;
      std::vector<uint32_t> Indices;
      for (int Y = 0; Y <= Rows; ++Y)
        for (int X = 0; X <= Columns; ++X) Positions.insert(Positions.end(), {X * 0.01f, std::sin(X * 0.1f) * 0.05f, Y * 0.01f + M});
      for (int Y = 0; Y < Rows; ++Y)
        for (int X = 0; X < Columns; ++X) {
          const uint32_t A = Y * (Columns + 1) + X, B = A + 1, C = A + Columns + 1, D = C + 1;
          Indices.insert(Indices.end(), {A, C, B, B, C, D});
        }
      G.AddNode({{"mesh", G.AddMesh(Positions, Indices, Material)}});
    }
    return G.Glb();
  }();
  return Bytes;
}

const std::vector<uint8_t>& EngineModel() {
  static const std::vector<uint8_t> Bytes = ReadSampleModel("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
  return Bytes;
}

bool KeepPicture(tinygltf::Image* Image, const int, std::string*, std::string*, int, int, const unsigned char* Bytes, int Size, void*) {
  Image->image.assign(Bytes, Bytes + Size);
  return true;
}

void TinyGltfAlone(benchmark::State& State, const std::vector<uint8_t>& Bytes) {
  double Peak = 0;
  for (auto _ : State) {
    ResetPeakMemory();
    tinygltf::TinyGLTF Loader;
    Loader.SetImageLoader(&KeepPicture, nullptr);
    tinygltf::Model Model;
    std::string Error, Warning;
    const bool bOk = Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, Bytes.data(), static_cast<unsigned>(Bytes.size()), "");
    if (!bOk) State.SkipWithError(Error.c_str());
    benchmark::DoNotOptimize(Model);
    Peak = std::max(Peak, PeakMemoryMiB());
  }
  State.counters["file_MiB"] = Bytes.size() / 1048576.0;
  State.counters["peak_MiB"] = Peak;
}

void LoadAndPlace(benchmark::State& State, const std::vector<uint8_t>& Bytes) {
  double Peak = 0, LongestFrameMs = 0, LongestClearMs = 0;
  int Parts = 0;
  for (auto _ : State) {
    ResetPeakMemory();
    FSceneTestWorld T;
    T.Scene->LoadSceneBytes("benchmark", Bytes, 1);
    T.Pump([&] {
      if (!T.Events.empty() && T.Events.back().Kind == 'L') return true;
      // The game thread's own time in the frame: waiting for a core under load does not count.
      const double Start = ThreadCpuMs();
      T.Step();
      LongestFrameMs = std::max(LongestFrameMs, ThreadCpuMs() - Start);
      return false;
    });
    if (T.Answers().empty() || !T.Answers()[0].bOk) State.SkipWithError("the model was not placed");
    Parts = T.Scene->GetPlaced() ? T.Scene->GetPlaced()->NumReportedParts() : 0;
    Peak = std::max(Peak, PeakMemoryMiB());
    State.PauseTiming();
    // Taking the model away must not hold a frame up either.
    const double ClearStart = ThreadCpuMs();
    T.Scene->ClearScene();
    LongestClearMs = std::max(LongestClearMs, ThreadCpuMs() - ClearStart);
    T.Pump([&] {
      if (T.NumPlacedSceneActors() == 0) return true;
      const double Start = ThreadCpuMs();
      T.Step();
      LongestClearMs = std::max(LongestClearMs, ThreadCpuMs() - Start);
      return false;
    });
    State.ResumeTiming();
  }
  State.counters["file_MiB"] = Bytes.size() / 1048576.0;
  State.counters["peak_MiB"] = Peak;
  State.counters["longest_frame_ms"] = LongestFrameMs;
  State.counters["longest_clear_frame_ms"] = LongestClearMs;
  State.counters["parts"] = Parts;
}

void BM_TinyGltfAlone_2CylinderEngine(benchmark::State& State) { TinyGltfAlone(State, EngineModel()); }
void BM_LoadAndPlace_2CylinderEngine(benchmark::State& State) { LoadAndPlace(State, EngineModel()); }
void BM_TinyGltfAlone_Generated1MTriangles20Textures(benchmark::State& State) { TinyGltfAlone(State, GeneratedModel()); }
void BM_LoadAndPlace_Generated1MTriangles20Textures(benchmark::State& State) { LoadAndPlace(State, GeneratedModel()); }
}  // namespace

BENCHMARK(BM_TinyGltfAlone_2CylinderEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPlace_2CylinderEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyGltfAlone_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndPlace_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
