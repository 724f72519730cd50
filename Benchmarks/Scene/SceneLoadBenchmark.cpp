// Loading and placing a model against tinygltf parsing the same bytes, pictures kept as bytes and
// pictures decoded by tinygltf's own loader, with the peak memory of each against the file's size
// and the game thread's frames while placing (wall-clock); the ratios are printed at the end.
// Then the same load seen by a person at 1920 x 1080: every frame of the engine loop, wall-clock
// up to its pixels, from the load's start to the first frame that draws the whole model, split
// into the game thread's own work and the draw, against the steady frame of the same view once
// the model is whole. The load + place ratios come from the run without a view: on a software
// rasteriser a frame's draw takes a good part of a second and would be what they measure.
// Run: build/bin/benchmarks/scene-load
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <epoxy/gl.h>

#include "BenchmarkRun.h"
#include "Core/PlatformMemory.h"
#include "Flows/LumivaleApplicationView.h"
#include "Gltf/TinyGltfInclude.h"
#include "Loop/EngineLoop.h"
#include "Loop/ThreadPool.h"
#include "Render/RenderContext.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/Material.h"
#include "Scene/StaticMeshComponent.h"
#include "PumpUntil.h"
#include "SceneTestWorld.h"
#include "TestGltf.h"
#include "TestImages.h"
#include "TinyGltfDecodingPictures.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"

namespace {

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

// Every round of each side, by model, for the ratios printed after the run.
struct FModelRounds {
  FRoundTimes TinyGltfParse, TinyGltfDecoding, LoadAndPlace;
};

// The frames of the rounds a person watched, by model: the worst round's.
struct FDrawnRound {
  double LongestMs = 0, P99Ms = 0, LongestOwnMs = 0, P99OwnMs = 0, SteadyMs = 0, WholeAfterMs = 0;
  int Frames = 0;
};

std::map<std::string, FDrawnRound>& DrawnRounds() {
  static std::map<std::string, FDrawnRound> ByModel;
  return ByModel;
}

std::map<std::string, FModelRounds>& Rounds() {
  static std::map<std::string, FModelRounds> ByModel;
  return ByModel;
}

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

bool KeepPicture(tinygltf::Image* Image, const int, std::string*, std::string*, int, int, const unsigned char* Bytes, int Size, void*) {
  Image->image.assign(Bytes, Bytes + Size);
  return true;
}

// Both tinygltf sides count the model's freeing too, as the decoding one cannot leave it out.
// Parse answers false with an error to end the run.
template <typename FParse>
void TinyGltfRounds(benchmark::State& State, const std::vector<uint8_t>& Bytes, FRoundTimes& Rounds, FParse Parse) {
  double Peak = 0;
  for (auto _ : State) {
    ResetPeakMemory();
    const auto Start = std::chrono::steady_clock::now();
    std::string Error;
    if (!Parse(Error)) State.SkipWithError(Error.c_str());
    Rounds.Add(SecondsSince(Start));
    Peak = std::max(Peak, AddedPeakMemoryMiB());
  }
  State.counters["file_MiB"] = Bytes.size() / 1048576.0;
  State.counters["peak_MiB"] = Peak;
}

void TinyGltfAlone(benchmark::State& State, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  TinyGltfRounds(State, Bytes, Rounds()[Name].TinyGltfParse, [&](std::string& Error) {
    tinygltf::TinyGLTF Loader;
    Loader.SetImageLoader(&KeepPicture, nullptr);
    tinygltf::Model Model;
    std::string Warning;
    const bool bOk = Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, Bytes.data(), static_cast<unsigned>(Bytes.size()), "");
    benchmark::DoNotOptimize(Model);
    return bOk;
  });
}

void TinyGltfDecodingPictures(benchmark::State& State, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  TinyGltfRounds(State, Bytes, Rounds()[Name].TinyGltfDecoding, [&](std::string& Error) { return ParseWithTinyGltfDecodingPictures(Bytes, Error); });
}

// An earlier round's model is let go on the pools; it must be gone before this round's peak.
void WaitForEarlierRounds() {
  (void)FLumivaleSceneTasks::WaitForSceneTasks(30.0);
  WaitForPoolTasks(FThreadPool::Get());
  WaitForPoolTasks(FThreadPool::GetBackground());
}

// The pixels of the placed model's textures, every level: pictures that must exist once placing
// is done, on the CPU until the renderer has uploaded them and on the GPU after (which a software
// renderer keeps in the process's memory too).
double TexturePixelsMiB(ALumivalePlacedScene* Placed) {
  if (!Placed) return 0;
  std::vector<UStaticMeshComponent*> Parts;
  Placed->GetComponents(Parts);
  std::set<const UTexture2D*> Counted;
  std::size_t Bytes = 0;
  for (UStaticMeshComponent* Part : Parts)
    if (const UStaticMesh* Mesh = Part->GetStaticMesh())
      for (const FStaticMaterial& Slot : Mesh->StaticMaterials)
        if (const auto* Instance = dynamic_cast<const UMaterialInstanceDynamic*>(Slot.MaterialInterface.get()))
          for (const auto& [Name, Texture] : Instance->GetTextureParameters())
            if (Texture && Counted.insert(Texture.get()).second)
              for (const FTexture2DMipMap& Mip : Texture->Mips) Bytes += static_cast<std::size_t>(Mip.SizeX) * Mip.SizeY * 4;
  return Bytes / 1048576.0;
}

double WallMs(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

double Percentile99(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[std::min(Values.size() - 1, Values.size() * 99 / 100)];
}

// The frames from the load's start to the model placed, wall-clock (what a person sees: waiting
// for a core counts), with the longest and the 99th percentile; the world is made and taken
// down outside the timed part. The peak is what loading and placing add to the memory resident
// before, against 4 x the file's size plus the pixels the placed textures keep, up to the
// lighting that placing starts built; that wait (while the "light preparing" note shows) is the
// round's lighting time.
void LoadAndPlace(benchmark::State& State, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  double Peak = 0, LongestFrameMs = 0, LongestClearMs = 0, PicturesMiB = 0, LightingSeconds = 0;
  std::vector<double> Frames;
  int Parts = 0;
  for (auto _ : State) {
    // The file is handed over as a download's buffer is, not copied on the game thread.
    State.PauseTiming();
    auto T = std::make_unique<FSceneTestWorld>();
    WaitForEarlierRounds();
    ResetPeakMemory();
    std::vector<uint8_t> File = Bytes;
    State.ResumeTiming();
    const auto LoadStart = std::chrono::steady_clock::now();
    T->Scene->LoadSceneBytes("benchmark", std::move(File), 1);
    T->Pump([&] {
      if (!T->Events.empty() && T->Events.back().Kind == 'L') return true;
      const auto FrameStart = std::chrono::steady_clock::now();
      T->Step();
      Frames.push_back(WallMs(FrameStart));
      return false;
    });
    Rounds()[Name].LoadAndPlace.Add(SecondsSince(LoadStart));
    State.PauseTiming();
    // A skipped run must not resume its timing: leave the loop.
    if (T->Answers().empty() || !T->Answers()[0].bOk) {
      State.SkipWithError("the model was not placed");
      break;
    }
    Parts = T->Scene->GetPlaced() ? T->Scene->GetPlaced()->NumReportedParts() : 0;
    // Placing starts the lighting's fields on the background pool: the peak counts them too.
    const auto LightingStart = std::chrono::steady_clock::now();
    if (!T->Pump([] { return !IsBounceLightPending(); }, 300)) {
      State.SkipWithError("the lighting was not built");
      break;
    }
    LightingSeconds = std::max(LightingSeconds, SecondsSince(LightingStart));
    Peak = std::max(Peak, AddedPeakMemoryMiB());
    PicturesMiB = TexturePixelsMiB(T->Scene->GetPlaced());
    // Taking the model away must not hold a frame up either.
    auto ClearStart = std::chrono::steady_clock::now();
    T->Scene->ClearScene();
    LongestClearMs = std::max(LongestClearMs, WallMs(ClearStart));
    T->Pump([&] {
      if (T->NumPlacedSceneActors() == 0) return true;
      const auto FrameStart = std::chrono::steady_clock::now();
      T->Step();
      LongestClearMs = std::max(LongestClearMs, WallMs(FrameStart));
      return false;
    });
    T.reset();
    State.ResumeTiming();
  }
  if (!Frames.empty()) LongestFrameMs = *std::max_element(Frames.begin(), Frames.end());
  const double FileMiB = Bytes.size() / 1048576.0;
  State.counters["file_MiB"] = FileMiB;
  State.counters["peak_MiB"] = Peak;
  State.counters["pictures_MiB"] = PicturesMiB;
  State.counters["peak_vs_4file_plus_pictures"] = Peak / (4 * FileMiB + PicturesMiB);
  State.counters["longest_frame_ms"] = LongestFrameMs;
  State.counters["p99_frame_ms"] = Percentile99(Frames);
  State.counters["longest_clear_frame_ms"] = LongestClearMs;
  State.counters["parts"] = Parts;
  State.counters["lighting_s"] = LightingSeconds;
}

// The engine loop's frames with a person in the world and the game viewport drawing from the
// person's eye, as the application runs them. The world, the person, the viewport and its
// shaders are made before the rounds; a round loads the model and runs until a frame from the
// placed report on draws it whole, then the steady frames; the model is taken away outside the
// timed part.
void LoadPlaceAndDraw(benchmark::State& State, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  FEngineLoop Loop;
  FSceneTestWorld T;
  Loop.SetWorld(&T.World);
  auto* Controller = T.World.SpawnActor<APlayerController>();
  auto* Person = T.World.SpawnActor<ALumivalePerson>();
  Controller->Possess(Person);
  ERenderContextError Error = ERenderContextError::None;
  std::unique_ptr<FSceneViewport> Viewport = FSceneViewport::Create(FRenderContext::CreateHeadless(Error), {1920, 1080});
  if (!Viewport) {
    State.SkipWithError("no headless renderer");
    return;
  }
  Viewport->SetWorld(&T.World);
  Viewport->SetViewSource(FLumivaleApplicationView::PersonView(&T.World, *Viewport));
  double DrawMs = 0;
  Loop.SetDrawHook([&](float DeltaSeconds) {
    const auto Start = std::chrono::steady_clock::now();
    Viewport->Draw(DeltaSeconds);
    glFinish();  // the frame is what the person sees: its pixels done
    DrawMs = WallMs(Start);
  });
  double Delta = 1.0 / 60;
  // One frame of the loop; answers its wall-clock milliseconds and sets OwnMs to all but the draw.
  auto Frame = [&](double& OwnMs) {
    DrawMs = 0;
    const auto Start = std::chrono::steady_clock::now();
    Loop.Tick(static_cast<float>(Delta));
    const double Ms = WallMs(Start);
    OwnMs = Ms - DrawMs;
    Delta = std::min(Ms / 1000.0, 0.1);
    return Ms;
  };
  auto PlaceAtStart = [&] {
    FVector Centre(0, 0, 0), Extent(100, 100, 100);
    if (T.Scene->GetPlaced()) (void)T.Scene->PlacedBounds(Centre, Extent);
    Person->SetScene(Centre, static_cast<float>(Extent.Size()), static_cast<float>(Centre.Z - Extent.Z));
    Person->StandInFront(45);
  };
  PlaceAtStart();
  // As the opening flow does: the person stands at start in the tick that reports the placing.
  bool bPlaced = false;
  T.Scene->OnLoaded.Add([&](bool, int32_t) {
    bPlaced = true;
    PlaceAtStart();
  });
  double Unused = 0;
  for (int I = 0; I < 3; ++I) (void)Frame(Unused);  // shaders and targets made, the empty world seen

  std::vector<double> Frames, Own, Steady;
  FDrawnRound Round;
  double Peak = 0, PicturesMiB = 0;
  for (auto _ : State) {
    // The file is handed over as a download's buffer is, not copied on the game thread.
    State.PauseTiming();
    WaitForEarlierRounds();
    ResetPeakMemory();
    std::vector<uint8_t> File = Bytes;
    State.ResumeTiming();
    const size_t FirstFrame = Frames.size();
    const auto LoadStart = std::chrono::steady_clock::now();
    T.Scene->LoadSceneBytes("benchmark", std::move(File), 1);
    const double StartMs = WallMs(LoadStart);  // game-thread work of the first frame
    bPlaced = false;
    bool bWhole = false;
    while (!bWhole && SecondsSince(LoadStart) < 300) {
      double OwnMs = 0;
      double Ms = Frame(OwnMs);
      if (Frames.size() == FirstFrame) {
        Ms += StartMs;
        OwnMs += StartMs;
      }
      Frames.push_back(Ms);
      Own.push_back(OwnMs);
      bWhole = bPlaced && Viewport->GetLastWorldFrame().WaitingForUpload == 0;
    }
    Round.WholeAfterMs = std::max(Round.WholeAfterMs, WallMs(LoadStart));
    Round.Frames = std::max(Round.Frames, static_cast<int>(Frames.size() - FirstFrame));
    State.PauseTiming();
    if (!bWhole) {
      State.SkipWithError("the model was not drawn whole");
      break;
    }
    for (int I = 0; I < 600 && IsBounceLightPending(); ++I) (void)Frame(Unused);  // the lighting's fields count too
    Peak = std::max(Peak, AddedPeakMemoryMiB());
    PicturesMiB = TexturePixelsMiB(T.Scene->GetPlaced());
    for (int I = 0; I < 5; ++I) Steady.push_back(Frame(Unused));
    T.Scene->ClearScene();
    for (int I = 0; I < 600 && T.NumPlacedSceneActors() > 0; ++I) (void)Frame(Unused);
    T.Events.clear();
    PlaceAtStart();
    (void)Frame(Unused);
    State.ResumeTiming();
  }
  Loop.SetDrawHook(nullptr);
  Loop.SetWorld(nullptr);
  // The worst of every round against the median steady frame of them all.
  if (Frames.empty() || Steady.empty()) return;
  std::sort(Steady.begin(), Steady.end());
  Round.SteadyMs = Steady[Steady.size() / 2];
  Round.LongestMs = *std::max_element(Frames.begin(), Frames.end());
  Round.P99Ms = Percentile99(Frames);
  Round.LongestOwnMs = *std::max_element(Own.begin(), Own.end());
  Round.P99OwnMs = Percentile99(Own);
  DrawnRounds()[Name] = Round;
  State.counters["frames"] = Round.Frames;
  State.counters["longest_frame_ms"] = Round.LongestMs;
  State.counters["p99_frame_ms"] = Round.P99Ms;
  State.counters["longest_own_work_ms"] = Round.LongestOwnMs;
  State.counters["p99_own_work_ms"] = Round.P99OwnMs;
  State.counters["steady_frame_ms"] = Round.SteadyMs;
  State.counters["longest_over_steady"] = Round.SteadyMs > 0 ? Round.LongestMs / Round.SteadyMs : 0;
  const double FileMiB = Bytes.size() / 1048576.0;
  State.counters["peak_MiB"] = Peak;
  State.counters["pictures_MiB"] = PicturesMiB;
  State.counters["peak_vs_4file_plus_pictures"] = Peak / (4 * FileMiB + PicturesMiB);
}

void BM_TinyGltfAlone_2CylinderEngine(benchmark::State& State) { TinyGltfAlone(State, "2CylinderEngine", EngineModel()); }
void BM_TinyGltfDecodingPictures_2CylinderEngine(benchmark::State& State) { TinyGltfDecodingPictures(State, "2CylinderEngine", EngineModel()); }
void BM_LoadAndPlace_2CylinderEngine(benchmark::State& State) { LoadAndPlace(State, "2CylinderEngine", EngineModel()); }
const char* const Generated = "generated, 1 M triangles, 20 textures of 2048^2";
void BM_TinyGltfAlone_Generated1MTriangles20Textures(benchmark::State& State) { TinyGltfAlone(State, Generated, GeneratedModel()); }
void BM_TinyGltfDecodingPictures_Generated1MTriangles20Textures(benchmark::State& State) { TinyGltfDecodingPictures(State, Generated, GeneratedModel()); }
void BM_LoadAndPlace_Generated1MTriangles20Textures(benchmark::State& State) { LoadAndPlace(State, Generated, GeneratedModel()); }
void BM_LoadPlaceAndDraw_Generated1MTriangles20Textures(benchmark::State& State) { LoadPlaceAndDraw(State, Generated, GeneratedModel()); }

// The medians of the run, each ratio beside its goal (the goals are set on the generated model).
void PrintRatios() {
  for (const auto& [Name, Model] : Rounds()) {
    if (Model.LoadAndPlace.IsEmpty()) continue;
    const bool bGoals = Name == Generated;
    const double Ours = Model.LoadAndPlace.Median() * 1000;
    std::printf("%s: load + place %.1f ms (median)", Name.c_str(), Ours);
    if (!Model.TinyGltfParse.IsEmpty()) {
      const double Parse = Model.TinyGltfParse.Median() * 1000;
      std::printf("; tinygltf parse, pictures as bytes %.1f ms: %.2f x%s", Parse, Ours / Parse, bGoals ? " (goal at most 3)" : "");
    }
    if (!Model.TinyGltfDecoding.IsEmpty()) {
      const double Decoding = Model.TinyGltfDecoding.Median() * 1000;
      std::printf("; tinygltf decoding its pictures %.1f ms: %.2f x%s", Decoding, Ours / Decoding, bGoals ? " (goal at most 0.5)" : "");
    }
    std::printf("\n");
  }
  for (const auto& [Name, Round] : DrawnRounds()) {
    const double Limit = 1.5 * Round.SteadyMs;
    std::printf("%s, seen at 1920 x 1080: drawn whole %.0f ms after the load's start, %d frames; longest frame %.1f ms (p99 %.1f) "
                "against 1.5 x the steady frame %.1f = %.1f ms: %.2f x the steady frame (goal at most 1.5, %s); "
                "game thread's own work longest %.1f ms (p99 %.1f; goal at most 16.7, %s)\n",
                Name.c_str(), Round.WholeAfterMs, Round.Frames, Round.LongestMs, Round.P99Ms, Round.SteadyMs, Limit,
                Round.SteadyMs > 0 ? Round.LongestMs / Round.SteadyMs : 0, Round.LongestMs <= Limit ? "met" : "missed",
                Round.LongestOwnMs, Round.P99OwnMs, Round.LongestOwnMs <= 16.7 ? "met" : "missed");
  }
}
}  // namespace

BENCHMARK(BM_TinyGltfAlone_2CylinderEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyGltfDecodingPictures_2CylinderEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPlace_2CylinderEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinyGltfAlone_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinyGltfDecodingPictures_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndPlace_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadPlaceAndDraw_Generated1MTriangles20Textures)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  FPlatformMemory::Init();  // as the application starts
  return RunBenchmarksThenSummarise(argc, argv, PrintRatios);
}
