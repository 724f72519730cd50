// Downloads a 200 MB file from the test platform on loopback, once through the platform
// client's resumable download and once with the curl program, and reports both throughputs and
// their ratio (the client should reach at least 0.8 of curl).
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

void ClientDownload(benchmark::State& State) {
  FBench& B = Bench();
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  auto Client = NewObject<ULumivalePlatform>(nullptr);
  Client->SetServer(B.Server.GetBaseUrl());
  const std::string File = B.Folder + "/client.bin";
  for (auto _ : State) {
    bool bDone = false, bOk = false;
    const auto Start = std::chrono::steady_clock::now();
    Client->DownloadFile(B.Address, File, 0, [&](bool bInOk, int32_t) { bOk = bInOk, bDone = true; },
                         [](uint64_t, uint64_t) {});
    while (!bDone) {
      FGameThreadTasks::ProcessUntilIdle();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (!bOk || std::filesystem::file_size(File) != FileBytes) State.SkipWithError("the client's download failed");
    State.SetIterationTime(Seconds);
    B.ClientRounds.Add(Seconds);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileBytes));
}

void CurlDownload(benchmark::State& State) {
  FBench& B = Bench();
  const std::string File = B.Folder + "/curl.bin";
  const std::string Command = "curl -s -o '" + File + "' '" + B.Address + "'";
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    const int Result = std::system(Command.c_str());
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (Result != 0 || std::filesystem::file_size(File) != FileBytes) State.SkipWithError("curl failed");
    State.SetIterationTime(Seconds);
    B.CurlRounds.Add(Seconds);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileBytes));
}

BENCHMARK(CurlDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ClientDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenSummarise(argc, argv, [] {
    const FBench& B = Bench();
    if (B.ClientRounds.IsEmpty() || B.CurlRounds.IsEmpty()) return;
    const double Mb = static_cast<double>(FileBytes) / (1 << 20);
    std::printf("200 MB on loopback, best of each: client %.0f MiB/s, curl %.0f MiB/s, ratio %.2f (goal: at least 0.80)\n",
                Mb / B.ClientRounds.Best(), Mb / B.CurlRounds.Best(), B.CurlRounds.Best() / B.ClientRounds.Best());
  });
}
