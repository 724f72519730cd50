// From the click on a tile to the overlay of a 20 MB model, on loopback against the test
// platform, split into export and download, reading and placing; reported beside the time curl
// takes to fetch the same bytes and tinygltf takes to parse them, in the same run.
// Run by hand: build/bin/benchmarks/opening
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "Gltf/TinyGltfInclude.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"

namespace {
using FClock = std::chrono::steady_clock;
double MsSince(FClock::time_point Start) { return std::chrono::duration<double, std::milli>(FClock::now() - Start).count(); }

// A binary glTF of one mesh: a grid of Side x Side vertices (positions) with 32-bit indices,
// about 20 MB for a side of 745.
std::string GridGlb(int Side) {
  std::vector<float> Positions;
  Positions.reserve(static_cast<size_t>(Side) * Side * 3);
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) Positions.insert(Positions.end(), {X * 0.01f, 0.0f, Y * 0.01f});
  std::vector<uint32_t> Indices;
  for (int Y = 0; Y + 1 < Side; ++Y)
    for (int X = 0; X + 1 < Side; ++X) {
      const uint32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
      Indices.insert(Indices.end(), {A, C, B, B, C, D});
    }
  const size_t PositionBytes = Positions.size() * 4, IndexBytes = Indices.size() * 4;
  const float Max = (Side - 1) * 0.01f;
  char Json[1024];
  std::snprintf(Json, sizeof Json,
                R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                R"("accessors":[{"bufferView":0,"componentType":5126,"count":%zu,"type":"VEC3","min":[0,0,0],"max":[%g,0,%g]},)"
                R"({"bufferView":1,"componentType":5125,"count":%zu,"type":"SCALAR"}],)"
                R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":%zu},{"buffer":0,"byteOffset":%zu,"byteLength":%zu}],)"
                R"("buffers":[{"byteLength":%zu}]})",
                Positions.size() / 3, Max, Max, Indices.size(), PositionBytes, PositionBytes, IndexBytes, PositionBytes + IndexBytes);
  std::string JsonChunk = Json;
  while (JsonChunk.size() % 4) JsonChunk += ' ';
  const auto Le32 = [](size_t V) { return std::string{char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)}; };
  std::string Bin(PositionBytes + IndexBytes, '\0');
  std::memcpy(Bin.data(), Positions.data(), PositionBytes);
  std::memcpy(Bin.data() + PositionBytes, Indices.data(), IndexBytes);
  const size_t Total = 12 + 8 + JsonChunk.size() + 8 + Bin.size();
  return "glTF" + Le32(2) + Le32(Total) + Le32(JsonChunk.size()) + "JSON" + JsonChunk + Le32(Bin.size()) + std::string("BIN\0", 4) + Bin;
}

double CurlFetchMs(const std::string& Url, const std::string& Token) {
  const std::string Command = "curl -s -o /dev/null --data-binary '{}' -H 'Content-Type: application/json' -H 'Authorization: Bearer " + Token + "' -H 'X-Org-Id: 42' '" + Url + "'";
  const auto Start = FClock::now();
  if (std::system(Command.c_str()) != 0) return -1;
  return MsSince(Start);
}

double TinyGltfParseMs(const std::string& Bytes) {
  const auto Start = FClock::now();
  tinygltf::TinyGLTF Loader;
  tinygltf::Model Model;
  std::string Error, Warning;
  const bool bOk = Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, reinterpret_cast<const unsigned char*>(Bytes.data()),
                                               static_cast<unsigned>(Bytes.size()), "");
  benchmark::DoNotOptimize(Model);
  return bOk ? MsSince(Start) : -1;
}

void OpenTwentyMegabyteModel(benchmark::State& State) {
  const std::string Glb = GridGlb(745);
  FAppHarness App;
  App.Start();
  App.SignIn();
  const auto List = App.Mode().GetModelsScreen();
  App.Until([&] { return List->CountShownPictures() == 5; });
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, Glb, 0, 0, -1});

  double Download = 0, Reading = 0, Placing = 0, Curl = 0, Parse = 0;
  const std::string Reading0 = LocalText("loadingReading");
  for (auto _ : State) {
    const auto Start = FClock::now();
    App.ClickText("Garden chair");
    App.Until([&] {
      const auto& Card = App.Mode().GetLoadingScreen();
      return !Card || Card->GetStatus() == Reading0;
    }, 120);
    const double Downloaded = MsSince(Start);
    int32_t Done = 0, Total = 0;
    App.Until([&] { return App.Mode().GetScene()->GetPlacingProgress(Done, Total) || App.OnOverlay(); }, 120);
    const double Read = MsSince(Start);
    App.Until([&] { return App.OnOverlay(); }, 120);
    const double Shown = MsSince(Start);
    State.SetIterationTime(Shown / 1000.0);
    Download += Downloaded;
    Reading += Read - Downloaded;
    Placing += Shown - Read;
    Curl += CurlFetchMs(App.Platform().GetBaseUrl() + "/api/3d/export", App.Client().AccessToken);
    Parse += TinyGltfParseMs(Glb);
    App.Mode().CloseModel();
    App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); });
  }
  const double N = static_cast<double>(State.iterations());
  State.counters["file_MiB"] = Glb.size() / 1048576.0;
  State.counters["export_download_ms"] = Download / N;
  State.counters["reading_ms"] = Reading / N;
  State.counters["placing_ms"] = Placing / N;
  State.counters["curl_fetch_ms"] = Curl / N;
  State.counters["tinygltf_parse_ms"] = Parse / N;
  State.counters["click_to_overlay_vs_curl_plus_parse"] = (Download + Reading + Placing) / (Curl + Parse);
}
BENCHMARK(OpenTwentyMegabyteModel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
