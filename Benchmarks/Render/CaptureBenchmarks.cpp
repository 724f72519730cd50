// Picture and video writing against the standard tools doing the same work in the same run:
//   PngWrite:  our 3840 x 2160 PNG against ImageMagick's `convert` writing the same pixels, at its
//              default and at `-quality 30` (zlib level 3 without filters: the effort our fast
//              writer spends) (goal: a ratio below 1, faster than it);
//   Mp4Encode: 300 frames of 1080p through our encoder against `ffmpeg` with libx264 at the same
//              settings, both reading the same raw file of frames (goal: a ratio within 1.1), and
//              whether that keeps up with 30 fps;
//   StopWithQueuedFrames: finishing a recording with a full queue of frames waiting for the
//              encoder (goal: within the 3.0 s the end of play waits).
// Run by hand: ./build/bin/benchmarks/capture-benchmarks
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Capture/Mp4Encoder.h"
#include "Capture/PngWriter.h"
#include "Loop/GameThreadTasks.h"
#include "Viewing/LumivaleVideoWriter.h"

extern char** environ;

namespace {

using FClock = std::chrono::steady_clock;

std::string TemporaryFolder() {
  std::string Template = (std::filesystem::temp_directory_path() / "lumivale-bench-XXXXXX").string();
  return mkdtemp(Template.data()) ? Template : std::string("/tmp");
}

// A rendered-looking picture: smooth gradients, edges and a little sensor-like noise (a real
// render is never flat), moved a little per frame.
std::vector<FColor> Picture(int32_t Width, int32_t Height, int32_t Frame) {
  std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height);
  uint32_t Noise = 12345u + static_cast<uint32_t>(Frame);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      Noise = Noise * 1664525u + 1013904223u;
      const int Jitter = static_cast<int>(Noise >> 29);  // 0..7
      const int32_t U = X + Frame * 4, V = Y + Frame * 2;
      Pixels[static_cast<size_t>(Y) * Width + X] =
          FColor(static_cast<uint8_t>(U * 240 / (Width + 1200) + Jitter), static_cast<uint8_t>(V * 240 / (Height + 600) + Jitter),
                 static_cast<uint8_t>((((U / 64 + V / 64) % 2) ? 190 : 60) + Jitter), 255);
    }
  return Pixels;
}

// Runs a program with an argument list (no shell); seconds taken, -1 when it failed.
double RunTimed(const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  const auto Start = FClock::now();
  pid_t Child = 0;
  int Status = 0;
  if (posix_spawnp(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0 || waitpid(Child, &Status, 0) < 0 || !WIFEXITED(Status) ||
      WEXITSTATUS(Status) != 0)
    return -1;
  return std::chrono::duration<double>(FClock::now() - Start).count();
}

void BM_PngWrite3840x2160(benchmark::State& State) {
  const std::string Folder = TemporaryFolder();
  const std::vector<FColor> Pixels = Picture(3840, 2160, 0);
  const std::string Raw = Folder + "/picture.bgra";
  std::ofstream(Raw, std::ios::binary).write(reinterpret_cast<const char*>(Pixels.data()), static_cast<std::streamsize>(Pixels.size() * 4));
  double Ours = 0, Theirs = 0, TheirsSameEffort = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const auto Start = FClock::now();
    if (FPngWriter::WriteBgra(Folder + "/ours.png", 3840, 2160, Pixels) != EPngError::None) State.SkipWithError("write failed");
    const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
    State.SetIterationTime(Seconds);
    Ours += Seconds;
    State.PauseTiming();
    const double Baseline = RunTimed({"convert", "-size", "3840x2160", "-depth", "8", "bgra:" + Raw, Folder + "/theirs.png"});
    const double SameEffort =
        RunTimed({"convert", "-size", "3840x2160", "-depth", "8", "bgra:" + Raw, "-quality", "30", Folder + "/theirs-q30.png"});
    State.ResumeTiming();
    if (Baseline < 0 || SameEffort < 0) { State.SkipWithError("convert did not run"); break; }
    Theirs += Baseline;
    TheirsSameEffort += SameEffort;
    ++Rounds;
  }
  if (Rounds > 0) {
    State.counters["ours_s"] = Ours / Rounds;
    State.counters["convert_s"] = Theirs / Rounds;
    State.counters["ratio_vs_convert"] = Ours / Theirs;
    State.counters["convert_q30_s"] = TheirsSameEffort / Rounds;
    State.counters["ratio_vs_convert_q30"] = Ours / TheirsSameEffort;
    State.counters["convert_q30_MB"] = std::filesystem::file_size(Folder + "/theirs-q30.png") / 1e6;
    State.counters["ours_MB"] = std::filesystem::file_size(Folder + "/ours.png") / 1e6;
    State.counters["convert_MB"] = std::filesystem::file_size(Folder + "/theirs.png") / 1e6;
  }
  std::filesystem::remove_all(Folder);
}
BENCHMARK(BM_PngWrite3840x2160)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Mp4Encode300Frames1080p(benchmark::State& State) {
  constexpr int32_t Frames = 300, Distinct = 30;
  const std::string Folder = TemporaryFolder();
  // Both encoders read their frames from this one file, the distinct pictures over and over.
  const std::string Raw = Folder + "/frames.bgra";
  const size_t FrameBytes = size_t(1920) * 1080 * 4;
  {
    std::ofstream Out(Raw, std::ios::binary);
    for (int32_t I = 0; I < Distinct; ++I) Out.write(reinterpret_cast<const char*>(Picture(1920, 1080, I).data()), static_cast<std::streamsize>(FrameBytes));
  }
  std::vector<uint8_t> Frame(FrameBytes);
  double Ours = 0, Theirs = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const auto Start = FClock::now();
    EMp4Error Error = EMp4Error::None;
    auto Encoder = FMp4Encoder::Open(Folder + "/ours.mp4", FMp4Settings{}, Error);
    if (!Encoder) { State.SkipWithError("open failed"); break; }
    std::ifstream In(Raw, std::ios::binary);
    for (int32_t I = 0; I < Frames; ++I) {
      if (I % Distinct == 0) In.seekg(0);
      In.read(reinterpret_cast<char*>(Frame.data()), static_cast<std::streamsize>(FrameBytes));
      Encoder->WriteFrame(Frame.data(), 1920 * 4, I / 30.0);
    }
    Encoder->Finish();
    Encoder.reset();
    const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
    State.SetIterationTime(Seconds);
    Ours += Seconds;
    State.PauseTiming();
    // The same stream settings: H.264 High, 10 Mbit/s, the same preset and key-frame distance.
    const double Baseline = RunTimed({"ffmpeg", "-v", "error", "-y", "-stream_loop", std::to_string(Frames / Distinct - 1), "-f", "rawvideo",
                                      "-pix_fmt", "bgra", "-s", "1920x1080", "-r", "30", "-i", Raw, "-c:v", "libx264", "-preset", "veryfast",
                                      "-profile:v", "high", "-b:v", "10M", "-g", "60", "-pix_fmt", "yuv420p", Folder + "/theirs.mp4"});
    State.ResumeTiming();
    if (Baseline < 0) { State.SkipWithError("ffmpeg did not run"); break; }
    Theirs += Baseline;
    ++Rounds;
  }
  if (Rounds > 0) {
    State.counters["ours_s"] = Ours / Rounds;
    State.counters["ffmpeg_s"] = Theirs / Rounds;
    State.counters["ratio_vs_ffmpeg"] = Ours / Theirs;
    State.counters["ours_fps"] = Frames * Rounds / Ours;
    State.counters["keeps_up_30fps"] = Frames * Rounds / Ours >= 30.0 ? 1 : 0;
  }
  std::filesystem::remove_all(Folder);
}
BENCHMARK(BM_Mp4Encode300Frames1080p)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_StopWithQueuedFrames(benchmark::State& State) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  const std::string Folder = TemporaryFolder();
  std::vector<uint8_t> Frame(static_cast<size_t>(VideoRowBytes) * VideoHeight);
  const std::vector<FColor> Source = Picture(VideoWidth, VideoHeight, 0);
  std::memcpy(Frame.data(), Source.data(), Frame.size());
  double Longest = 0;
  for (auto _ : State) {
    auto Writer = std::make_shared<FLumivaleVideoWriter>();
    if (!Writer->Open(Folder + "/stop.mp4")) { State.SkipWithError("open failed"); break; }
    // A burst far beyond what the encoder can take at once: the queue fills and holds the rest off.
    for (int32_t I = 0; I < 60; ++I) Writer->WriteFrame(Frame, I / 30.0);
    bool bDone = false;
    const auto Start = FClock::now();
    Writer->Finish([&bDone](bool, std::vector<FColor>) { bDone = true; });
    Writer.reset();
    while (!bDone) FGameThreadTasks::ProcessUntilIdle();
    const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
    State.SetIterationTime(Seconds);
    Longest = std::max(Longest, Seconds);
  }
  State.counters["longest_s"] = Longest;
  State.counters["within_3s"] = Longest < 3.0 ? 1 : 0;
  std::filesystem::remove_all(Folder);
}
BENCHMARK(BM_StopWithQueuedFrames)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
