// From the click on a tile to the overlay of a 20 MB model, on loopback against the test
// platform, split into export and download, reading and placing; reported beside the time curl
// takes to fetch the same bytes and tinygltf takes to parse them, in the same run.
// Run by hand: build/bin/benchmarks/opening
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "AppHarness.h"
#include "BenchmarkModels.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"

namespace {
void OpenTwentyMegabyteModel(benchmark::State& State) {
  const std::string Glb = GridGlb(745, "");
  FAppHarness App;
  App.Start();
  App.SignIn();
  const auto List = App.Mode().GetModelsScreen();
  App.Until([&] { return List->CountShownPictures() == 5; });
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, Glb, 0, 0, -1});

  FPhaseTimes Times;
  const std::string Reading0 = LocalText("loadingReading");
  for (auto _ : State) {
    const auto Start = FBenchClock::now();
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
    Times.AddRound(Downloaded, Read, Shown, App.Platform().GetBaseUrl() + "/api/3d/export", App.Client().AccessToken, Glb);
    App.Mode().CloseModel();
    App.Until([&] { return App.OnModels() && App.IsShown("Garden chair"); });
  }
  Times.Report(State, Glb.size() / 1048576.0, "export_download_ms", "click_to_overlay_vs_curl_plus_parse");
}
BENCHMARK(OpenTwentyMegabyteModel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
