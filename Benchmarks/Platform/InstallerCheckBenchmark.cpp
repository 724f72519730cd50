// Checks a 200 MB installer the way the updater does before it offers "Restart" (size, SHA-256
// in pieces, the Ed25519 signature of the digest, on a worker, the answer back on the game
// thread), and hashes the same file with sha256sum, alternating, in one run. Reports both times
// and their ratio (the updater's check should take at most 1.2 of sha256sum's time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkRun.h"
#include "../../Tests/Support/TestContent.h"
#include "../../Tests/Support/TestHome.h"
#include "Loop/GameThreadTasks.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Platform/LumivaleUpdater.h"
#include "Security/Sha256.h"
#include "TestPlatform.h"

namespace {

constexpr uint64_t InstallerBytes = 200ull << 20;

struct FBench {
  FTestHome Home;
  FTestContent Content{Home.Path()};
  FTestPlatform Signer;
  TObjectPtr<ULumivalePlatform> Client = NewObject<ULumivalePlatform>(nullptr);
  FLumivaleAppStatus Offer;
  std::string Installer;
  FRoundTimes CheckRounds, SumRounds;

  FBench() {
    Content.WriteSigningKey(Signer.GetSigningKeyBase64());
    std::vector<uint8_t> Bytes(InstallerBytes);
    for (uint64_t i = 0; i < InstallerBytes; ++i) Bytes[i] = FTestPlatform::GeneratedFileByte(i);
    const auto Digest = FSha256::Digest(Bytes.data(), Bytes.size());
    Offer.Update = "available";
    Offer.Latest = "2.0.0";
    Offer.DownloadUrl = "https://example.test/Setup.exe";
    Offer.Sha256 = Sha256Hex(*Digest);
    Offer.Size = static_cast<int64_t>(InstallerBytes);
    Offer.Signature = Signer.SignBase64(std::vector<uint8_t>(Digest->begin(), Digest->end()));
    const std::string Folder = UpdatesFolder() + "/" + Offer.Latest;
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder + "/sha256") << Offer.Sha256;
    Installer = Folder + "/Setup.exe";
    std::ofstream(Installer, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  }
};

FBench& Bench() {
  static FBench* Shared = new FBench;
  return *Shared;
}

// From the start of the check to the game thread hearing that the installer may run.
double CheckOnce(FBench& B) {
  auto Updater = std::make_shared<FLumivaleUpdater>();
  const auto Start = std::chrono::steady_clock::now();
  Updater->Start(B.Client.get(), B.Offer);
  while (Updater->GetState() == ELumivaleUpdateState::Preparing) {
    FGameThreadTasks::ProcessUntilIdle();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  return Updater->GetState() == ELumivaleUpdateState::Ready ? Seconds : -1;
}

double SumOnce(FBench& B) {
  const std::string Command = "sha256sum '" + B.Installer + "' >/dev/null";
  const auto Start = std::chrono::steady_clock::now();
  const int Result = std::system(Command.c_str());
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  return Result == 0 ? Seconds : -1;
}

// Both in turn, so that each meets the same page cache and the same load.
void CheckAgainstSha256sum(benchmark::State& State) {
  FBench& B = Bench();
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  (void)SumOnce(B);  // the file into the page cache for both
  for (auto _ : State) {
    const double Check = CheckOnce(B);
    const double Sum = SumOnce(B);
    if (Check < 0 || Sum < 0) State.SkipWithError(Check < 0 ? "the check did not pass" : "sha256sum failed");
    B.CheckRounds.Add(Check);
    B.SumRounds.Add(Sum);
    State.SetIterationTime(Check);
  }
  State.counters["sha256sum_ms"] = B.SumRounds.Median() * 1000;
  State.counters["ratio"] = B.CheckRounds.Median() / B.SumRounds.Median();
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * InstallerBytes));
}

BENCHMARK(CheckAgainstSha256sum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenSummarise(argc, argv, [] {
    const FBench& B = Bench();
    if (!B.CheckRounds.IsEmpty())
      std::printf("200 MB installer, median of %zu: updater's check %.0f ms, sha256sum %.0f ms, ratio %.2f (goal: at most 1.20)\n",
                  B.CheckRounds.Count(), B.CheckRounds.Median() * 1000, B.SumRounds.Median() * 1000, B.CheckRounds.Median() / B.SumRounds.Median());
  });
}
