// From the click on a tile to the first frame that draws the whole 20 MB model, on loopback
// against the test platform, with the application's view drawn at 1920 x 1080 every frame as in
// a window; split into export and download, reading, placing (the overlay) and the frames until
// every part is on the GPU and drawn. Reported beside what the best plain tools take for the same
// work in the same run: curl fetching the same bytes, tinygltf parsing them, one steady frame of
// the same view. Every frame is timed wall-clock up to its pixels; the game thread's own work
// (all but the view's draw) apart from the whole frame, the longest frame against 1.5 x the
// steady frame (measured after the model is whole, same run).
// Run by hand: build/bin/benchmarks/opening
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "BenchmarkModels.h"
#include "BenchmarkRun.h"
#include "Core/PlatformMemory.h"
#include "Platform/LumivalePlatform.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"

namespace {
struct FFrameTimes {
  std::vector<double> Frames, Own, Interface;
  // A frame of Ms wall-clock whose view took DrawMs of it and the interface InterfaceMs.
  void Add(double Ms, double DrawMs, double InterfaceMs) {
    Frames.push_back(Ms);
    Own.push_back(Ms - DrawMs);
    Interface.push_back(InterfaceMs);
  }
  double Longest() const { return Frames.empty() ? 0 : *std::max_element(Frames.begin(), Frames.end()); }
  double LongestOwn() const { return Own.empty() ? 0 : *std::max_element(Own.begin(), Own.end()); }
  double LongestInterface() const { return Interface.empty() ? 0 : *std::max_element(Interface.begin(), Interface.end()); }
  // The longest own work of a frame without its interface: the world's tick and the posted tasks.
  double LongestOwnBesideInterface() const {
    double Longest = 0;
    for (size_t I = 0; I < Own.size(); ++I) Longest = std::max(Longest, Own[I] - Interface[I]);
    return Longest;
  }
};

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

void OpenTwentyMegabyteModel(benchmark::State& State) {
  const std::string Glb = GridGlb(745, "");
  FAppHarness App;
  App.UseHeadlessView(1920, 1080, true);
  App.Start();
  App.SignIn();
  const auto List = App.Mode().GetModelsScreen();
  App.Until([&] { return List->CountShownPictures() == 5; });
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, Glb, 0, 0, -1});
  FSceneViewport* View = FSceneViewport::Get();
  if (!View) {
    State.SkipWithError("no headless renderer");
    return;
  }
  // The frame is what a person sees: the draw counts until its pixels are done.
  View->OnViewportRendered.Add([](FSceneViewport&) { glFinish(); });

  FFrameTimes Opening;
  std::vector<double> Steady;
  // Every frame of the loop while Into is set, the click's own frames too.
  FFrameTimes* Into = nullptr;
  App.OnFrameTimed = [&](double FrameSeconds, double DrawSeconds, double InterfaceSeconds) {
    if (Into) Into->Add(FrameSeconds * 1000, DrawSeconds * 1000, InterfaceSeconds * 1000);
  };
  // Frames with the last frame's length as their delta, as the engine loop runs them.
  float Delta = 1.0f / 60;
  auto Frame = [&] {
    const auto Start = FBenchClock::now();
    App.Frame(Delta);
    const double Ms = MsSince(Start);
    Delta = static_cast<float>(std::min(Ms / 1000, 0.1));
    return Ms;
  };
  auto FramesUntil = [&](const std::function<bool()>& Done) {
    const auto Start = FBenchClock::now();
    while (!Done() && MsSince(Start) < 120000) (void)Frame();
  };

  FPhaseTimes Times;
  double Whole = 0, Curl = 0, Parse = 0;
  const std::string Reading0 = LocalText("loadingReading");
  for (auto _ : State) {
    Into = &Opening;
    // Frames under the model list draw no world; the frame looked for is one that drew it.
    const uint64_t WorldFramesBefore = View->GetLastWorldFrame().Number;
    const auto Start = FBenchClock::now();
    App.ClickText("Garden chair");
    FramesUntil([&] {
      const auto& Card = App.Mode().GetLoadingScreen();
      return !Card || Card->GetStatus() == Reading0;
    });
    const double Downloaded = MsSince(Start);
    int32_t Done = 0, Total = 0;
    FramesUntil([&] { return App.Mode().GetScene()->GetPlacingProgress(Done, Total) || App.OnOverlay(); });
    const double Read = MsSince(Start);
    FramesUntil([&] { return App.OnOverlay(); });
    const double Shown = MsSince(Start);
    // The overlay comes with the placed report; the first frame from then on that left nothing
    // waiting for its upload drew the whole model.
    FramesUntil([&] { return View->GetLastWorldFrame().Number > WorldFramesBefore && View->GetLastWorldFrame().WaitingForUpload == 0; });
    const double RoundWhole = MsSince(Start);
    Into = nullptr;
    State.SetIterationTime(RoundWhole / 1000.0);
    Whole += RoundWhole;
    for (int I = 0; I < 5; ++I) Steady.push_back(Frame());
    const double CurlBefore = Times.Curl, ParseBefore = Times.Parse;
    Times.AddRound(Downloaded, Read, Shown, App.Platform().GetBaseUrl() + "/api/3d/export", App.Client().AccessToken, Glb);
    Curl += Times.Curl - CurlBefore;
    Parse += Times.Parse - ParseBefore;
    App.Mode().CloseModel();
    FramesUntil([&] { return App.OnModels() && App.IsShown("Garden chair"); });
  }
  App.OnFrameTimed = nullptr;
  Times.Report(State, Glb.size() / 1048576.0, "export_download_ms", "click_to_overlay_vs_curl_plus_parse");
  const double N = static_cast<double>(State.iterations());
  const double SteadyMs = Median(Steady);
  const double Baseline = 2 * (Curl + Parse) / N + SteadyMs;
  State.counters["click_to_whole_ms"] = Whole / N;
  State.counters["steady_frame_ms"] = SteadyMs;
  State.counters["click_to_whole_vs_goal"] = (Whole / N) / Baseline;
  State.counters["longest_frame_ms"] = Opening.Longest();
  State.counters["longest_own_work_ms"] = Opening.LongestOwn();
  State.counters["longest_interface_ms"] = Opening.LongestInterface();
  State.counters["median_interface_ms"] = Median(Opening.Interface);
  State.counters["longest_own_beside_interface_ms"] = Opening.LongestOwnBesideInterface();
  std::printf("opening, 20 MB at 1920 x 1080: click -> whole model drawn %.0f ms (mean of %d) against 2 x (curl %.1f ms + tinygltf %.1f ms) "
              "+ one steady frame %.1f ms = %.0f ms: %.2f x (goal at most 1); longest frame %.1f ms against 1.5 x steady = %.1f ms "
              "(%s); game thread's own work longest %.1f ms (goal at most 16.7, %s; the interface's tick and paint longest "
              "%.1f ms, median %.2f ms, all but the interface longest %.1f ms)\n",
              Whole / N, static_cast<int>(N), Curl / N, Parse / N, SteadyMs, Baseline, (Whole / N) / Baseline, Opening.Longest(),
              1.5 * SteadyMs, Opening.Longest() <= 1.5 * SteadyMs ? "met" : "missed", Opening.LongestOwn(),
              Opening.LongestOwn() <= 16.7 ? "met" : "missed", Opening.LongestInterface(), Median(Opening.Interface),
              Opening.LongestOwnBesideInterface());
}
BENCHMARK(OpenTwentyMegabyteModel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  FPlatformMemory::Init();  // as the application starts
  return RunBenchmarksThenSummarise(argc, argv, [] {});
}
