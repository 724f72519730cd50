// From a change's event on the live stream to the replaced model shown, for a 20 MB model on
// loopback against the test platform, split into download, reading and placing, with the
// longest frame the game thread held meanwhile; beside the time curl takes to fetch the same
// bytes and tinygltf takes to parse them, in the same run.
// Run by hand: build/bin/benchmarks/follow
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "AppHarness.h"
#include "BenchmarkModels.h"
#include "BenchmarkRun.h"
#include "Core/PlatformMemory.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleScene.h"
#include "Shell/LumivaleGameMode.h"

namespace {

std::string ShownVersion(FAppHarness& App) {
  const ALumivaleScene* Scene = App.Mode().GetScene();
  return Scene && Scene->Description.Follow ? Scene->Description.Follow->Version : std::string();
}

// Frames as the application runs them until the condition holds; keeps the longest frame.
void FramesUntil(FAppHarness& App, double& LongestFrameMs, const std::function<bool()>& Condition) {
  const auto Deadline = FBenchClock::now() + std::chrono::seconds(120);
  while (!Condition() && FBenchClock::now() < Deadline) {
    const auto Start = FBenchClock::now();
    App.Frame();
    LongestFrameMs = std::max(LongestFrameMs, MsSince(Start));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void FollowTwentyMegabyteChange(benchmark::State& State) {
  FAppHarness App;
  App.Start();
  App.SignIn();
  App.ClickText("Garden chair");
  App.Until([&] { return App.OnOverlay() && !App.LoadingUp(); }, 60);
  App.Until([&] { return App.Mode().bStreamConnected && !App.Mode().FollowCheckRequest; }, 60);

  FPhaseTimes Times;
  double LongestFrame = 0;
  double MiB = 0;
  int Round = 0;
  for (auto _ : State) {
    const std::string Version = "bench-" + std::to_string(++Round);
    const std::string Glb =
        GridGlb(745, R"({"korvix_follow":{"source":{"kind":"scene","resourceId":101},"version":")" + Version + R"("}})");
    MiB = Glb.size() / 1048576.0;
    // The platform answers the follow check, then curl, with the same bytes.
    App.Platform().ClearFaults();
    App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, Glb, 0, 0, 2});
    // Each round starts from a settled model: no check running, the lighting of the last
    // version built.
    App.Until([&] { return !App.Mode().FollowCheckRequest && !IsBounceLightPending(); }, 120);

    const auto Start = FBenchClock::now();
    App.Platform().SetModelVersion("101", Version);
    bool bAsked = false;
    ALumivaleScene* Scene = App.Mode().GetScene();
    FramesUntil(App, LongestFrame, [&] {
      bAsked = bAsked || App.Mode().FollowCheckRequest;
      return (bAsked && !App.Mode().FollowCheckRequest) || Scene->bReplacing;
    });
    const double Downloaded = MsSince(Start);
    FramesUntil(App, LongestFrame, [&] { return Scene->GetArriving() || ShownVersion(App) == Version; });
    const double Read = MsSince(Start);
    FramesUntil(App, LongestFrame, [&] { return ShownVersion(App) == Version; });
    App.Frame();  // the frame that shows it
    const double Shown = MsSince(Start);
    State.SetIterationTime(Shown / 1000.0);
    Times.AddRound(Downloaded, Read, Shown, App.Platform().GetBaseUrl() + "/api/3d/export", App.Client().AccessToken, Glb);
  }
  Times.Report(State, MiB, "download_ms", "event_to_shown_vs_curl_plus_parse");
  State.counters["longest_frame_ms"] = LongestFrame;
}
BENCHMARK(FollowTwentyMegabyteChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  FPlatformMemory::Init();  // as the application starts
  return RunBenchmarksThenSummarise(argc, argv, [] {});
}
