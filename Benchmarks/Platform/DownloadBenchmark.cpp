// Downloads a 200 MB file from the test platform on loopback through the platform client's
// resumable download and with the curl program, one after the other in each round (which goes
// first alternates, so a change in the machine's load falls on both), and reports the median of
// the rounds' ratios (the client should reach at least 0.8 of curl).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchmarkRun.h"
#include "Loop/GameThreadTasks.h"
#include "Platform/LumivalePlatform.h"
#include "TestPlatform.h"

namespace {

constexpr uint64_t FileBytes = 200ull << 20;

struct FBench {
  FTestPlatform Server;
  std::string Address;
  std::string Folder;
  FRoundTimes ClientRounds, CurlRounds;
  FRoundTimes Ratios;  // curl's time over the client's, round by round

  FBench() {
    std::vector<uint8_t> Bytes(FileBytes);
    for (uint64_t i = 0; i < FileBytes; ++i) Bytes[i] = FTestPlatform::GeneratedFileByte(i);
    Server.AddFile("/files/large.bin", std::move(Bytes));
    Server.Start();
    Address = Server.GetBaseUrl() + "/files/large.bin";
    std::string Pattern = (std::filesystem::temp_directory_path() / "lumivale-bench-XXXXXX").string();
    Folder = mkdtemp(Pattern.data()) ? Pattern : std::string("/tmp");
  }
  ~FBench() { std::filesystem::remove_all(Folder); }
};

FBench& Bench() {
  static FBench* Shared = new FBench;
  return *Shared;
}

double ClientRound(FBench& B, ULumivalePlatform& Client, bool& bOk) {
  const std::string File = B.Folder + "/client.bin";
  bool bDone = false;
  bOk = false;
  const auto Start = std::chrono::steady_clock::now();
  Client.DownloadFile(B.Address, File, 0, [&](bool bInOk, int32_t) { bOk = bInOk, bDone = true; }, [](uint64_t, uint64_t) {});
  while (!bDone) {
    FGameThreadTasks::ProcessUntilIdle();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  bOk = bOk && std::filesystem::file_size(File) == FileBytes;
  return Seconds;
}

double CurlRound(FBench& B, bool& bOk) {
  const std::string File = B.Folder + "/curl.bin";
  const std::string Command = "curl -s -o '" + File + "' '" + B.Address + "'";
  const auto Start = std::chrono::steady_clock::now();
  const int Result = std::system(Command.c_str());
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  bOk = Result == 0 && std::filesystem::file_size(File) == FileBytes;
  return Seconds;
}

// The benchmark's own time is the client's; curl's rounds are kept beside it.
void ClientAndCurlAlternating(benchmark::State& State) {
  FBench& B = Bench();
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  auto Client = NewObject<ULumivalePlatform>(nullptr);
  Client->SetServer(B.Server.GetBaseUrl());
  bool bCurlFirst = true;
  for (auto _ : State) {
    bool bClientOk = false, bCurlOk = false;
    double Curl = 0, Ours = 0;
    if (bCurlFirst) Curl = CurlRound(B, bCurlOk);
    Ours = ClientRound(B, *Client, bClientOk);
    if (!bCurlFirst) Curl = CurlRound(B, bCurlOk);
    bCurlFirst = !bCurlFirst;
    if (!bClientOk) State.SkipWithError("the client's download failed");
    if (!bCurlOk) State.SkipWithError("curl failed");
    State.SetIterationTime(Ours);
    B.ClientRounds.Add(Ours);
    B.CurlRounds.Add(Curl);
    B.Ratios.Add(Curl / Ours);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileBytes));
}

BENCHMARK(ClientAndCurlAlternating)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  const int Result = RunBenchmarksThenSummarise(argc, argv, [] {
    const FBench& B = Bench();
    if (B.ClientRounds.IsEmpty() || B.CurlRounds.IsEmpty()) return;
    const double Mb = static_cast<double>(FileBytes) / (1 << 20);
    std::printf("200 MB on loopback, %zu alternating rounds: median client %.0f MiB/s, median curl %.0f MiB/s, median ratio %.2f (goal: at least 0.80)\n",
                B.Ratios.Count(), Mb / B.ClientRounds.Median(), Mb / B.CurlRounds.Median(), B.Ratios.Median());
  });
  // The shared set-up lives to the end of the process; its 400 MB of downloads must not.
  std::filesystem::remove_all(Bench().Folder);
  return Result;
}
