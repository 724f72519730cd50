// Picture and video writing against the standard tools doing the same work in the same run:
//   PngWrite:  our 3840 x 2160 PNG against ImageMagick's `convert` writing the same pixels
//              (goal: a ratio below 1, faster than it);
//   Mp4Encode: 300 frames of 1080p through our encoder against `ffmpeg` with libx264 at the same
//              settings (goal: a ratio within 1.1), and whether that keeps up with 30 fps;
//   StopWithQueuedFrames: finishing a recording with a full queue of frames waiting for the
//              encoder (goal: within the 3.0 s the end of play waits).
// Run by hand: ./build/bin/benchmarks/capture-benchmarks
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Runs a program with an argument list (no shell), feeding Input to its standard input; seconds taken.
double RunTimed(const std::vector<std::string>& Arguments, const std::function<void(FILE*)>& Input = nullptr) {
  int Pipe[2] = {-1, -1};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Input) {
    if (pipe(Pipe) != 0) return -1;
    posix_spawn_file_actions_adddup2(&Actions, Pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  }
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  const auto Start = FClock::now();
  pid_t Child = 0;
  const int Spawned = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Input) {
    close(Pipe[0]);
    if (FILE* Stream = fdopen(Pipe[1], "wb")) {
      if (Spawned == 0) Input(Stream);
      fclose(Stream);
    }
  }
  int Status = 0;
  if (Spawned != 0 || waitpid(Child, &Status, 0) < 0 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return -1;
  return std::chrono::duration<double>(FClock::now() - Start).count();
}

void BM_PngWrite3840x2160(benchmark::State& State) {
  const std::string Folder = TemporaryFolder();
  const std::vector<FColor> Pixels = Picture(3840, 2160, 0);
  const std::string Raw = Folder + "/picture.bgra";
  std::ofstream(Raw, std::ios::binary).write(reinterpret_cast<const char*>(Pixels.data()), static_cast<std::streamsize>(Pixels.size() * 4));
  double Ours = 0, Theirs = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const auto Start = FClock::now();
    if (FPngWriter::WriteBgra(Folder + "/ours.png", 3840, 2160, Pixels) != EPngError::None) State.SkipWithError("write failed");
    const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
    State.SetIterationTime(Seconds);
    Ours += Seconds;
    State.PauseTiming();
    const double Baseline = RunTimed({"convert", "-size", "3840x2160", "-depth", "8", "bgra:" + Raw, Folder + "/theirs.png"});
    State.ResumeTiming();
    if (Baseline < 0) { State.SkipWithError("convert did not run"); break; }
    Theirs += Baseline;
    ++Rounds;
  }
  if (Rounds > 0) {
    State.counters["ours_s"] = Ours / Rounds;
    State.counters["convert_s"] = Theirs / Rounds;
    State.counters["ratio_vs_convert"] = Ours / Theirs;
    State.counters["ours_MB"] = std::filesystem::file_size(Folder + "/ours.png") / 1e6;
    State.counters["convert_MB"] = std::filesystem::file_size(Folder + "/theirs.png") / 1e6;
  }
  std::filesystem::remove_all(Folder);
}
BENCHMARK(BM_PngWrite3840x2160)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Mp4Encode300Frames1080p(benchmark::State& State) {
  constexpr int32_t Frames = 300, Distinct = 30;
  const std::string Folder = TemporaryFolder();
  std::vector<std::vector<FColor>> Pictures;
  for (int32_t I = 0; I < Distinct; ++I) Pictures.push_back(Picture(1920, 1080, I));
  double Ours = 0, Theirs = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const auto Start = FClock::now();
    EMp4Error Error = EMp4Error::None;
    auto Encoder = FMp4Encoder::Open(Folder + "/ours.mp4", FMp4Settings{}, Error);
    if (!Encoder) { State.SkipWithError("open failed"); break; }
    for (int32_t I = 0; I < Frames; ++I) {
      Encoder->WriteFrame(reinterpret_cast<const uint8_t*>(Pictures[I % Distinct].data()), 1920 * 4, I / 30.0);
    }
    Encoder->Finish();
    Encoder.reset();
    const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
    State.SetIterationTime(Seconds);
    Ours += Seconds;
    State.PauseTiming();
    // The same stream settings: H.264 High, 10 Mbit/s, the same preset and key-frame distance.
    const double Baseline = RunTimed(
        {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-r", "30", "-i", "pipe:0", "-c:v",
         "libx264", "-preset", "veryfast", "-profile:v", "high", "-b:v", "10M", "-g", "60", "-pix_fmt", "yuv420p", Folder + "/theirs.mp4"},
        [&](FILE* Stream) {
          for (int32_t I = 0; I < Frames; ++I) fwrite(Pictures[I % Distinct].data(), 4, Pictures[0].size(), Stream);
        });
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
