// Uploads a 100 MB file to the test platform on loopback, once through the platform client's
// chunked upload (from the call to its answer) and once as "curl -T" of the same bytes into an
// upload session of the same platform, and reports both throughputs and their ratio (the client
// should reach at least 0.8 of curl).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "Http/UrlEncoding.h"
#include "Loop/GameThreadTasks.h"
#include "Platform/LumivalePlatform.h"
#include "SampleOrganization.h"
#include "TestPlatform.h"

namespace {

// 100 << 20 is 104,857,600 bytes, so the division by 1 << 20 in main gives exactly 100.
constexpr uint64_t FileBytes = 100ull << 20;

struct FBench {
  FTestPlatform Server;
  std::string Folder;
  std::string File;
  TObjectPtr<ULumivalePlatform> Client;
  double ClientBestSeconds = 0;
  double CurlBestSeconds = 0;

  // The order matters: the server must run before its base URL is read, and the sign-in is waited
  // for here because Headers later reads the client's token and organization.
  FBench() {
    Server.Start();
    // mkdtemp replaces the X's in place, so Pattern itself holds the folder's name afterwards.
    std::string Pattern = (std::filesystem::temp_directory_path() / "lumivale-bench-XXXXXX").string();
    Folder = mkdtemp(Pattern.data()) ? Pattern : std::string("/tmp");
    File = Folder + "/upload.bin";
    std::string Bytes(FileBytes, '\0');
    for (uint64_t i = 0; i < FileBytes; ++i) Bytes[i] = static_cast<char>(FTestPlatform::GeneratedFileByte(i));
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before an upload reads it.
    std::ofstream(File, std::ios::binary) << Bytes;
    FGameThreadTasks::MarkCurrentThreadAsGameThread();
    Client = NewObject<ULumivalePlatform>(nullptr);
    Client->SetServer(Server.GetBaseUrl());
    bool bDone = false;
    Client->SignInWithPassword(SampleEmail, SamplePassword, [&](bool, const std::string&) { bDone = true; });
    Pump([&] { return bDone; });
  }
  ~FBench() { std::filesystem::remove_all(Folder); }

  // Runs queued game-thread tasks on the calling thread until Done holds. Callers' callbacks write
  // to locals by reference, which stay alive because this returns only after the flag is set. The
  // sleep can add about 200 microseconds to a timed upload.
  static void Pump(const std::function<bool()>& Done) {
    while (!Done()) {
      FGameThreadTasks::ProcessUntilIdle();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Each header is single-quoted because the text becomes part of a shell command in Run.
  std::string Headers() const {
    return "-H 'Authorization: Bearer " + Client->AccessToken + "' -H 'X-Org-Id: " + Client->OrganizationId + "'";
  }
};

FBench& Bench() {
  // Built on the first call and then shared, so main reads the best times the benchmarks stored.
  // Both benchmarks call it before their loops, keeping the setup out of the measured time.
  static FBench* Shared = new FBench;
  return *Shared;
}

// Zero means no time yet: 0.5, 0.4 and 0.6 in turn leave 0.4.
void Keep(double& Best, double Seconds) {
  if (Best == 0 || Seconds < Best) Best = Seconds;
}

// Returns what the command printed to standard output, or an empty string when the pipe can't be
// opened.
std::string Run(const std::string& Command) {
  std::string Out;
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Buffer[512];
    while (fgets(Buffer, sizeof Buffer, Pipe)) Out += Buffer;
    pclose(Pipe);
  }
  return Out;
}

void ClientUpload(benchmark::State& State) {
  FBench& B = Bench();
  for (auto _ : State) {
    B.Server.ClearRequests();
    int64_t Id = 0;
    bool bDone = false;
    const auto Start = std::chrono::steady_clock::now();
    B.Client->UploadToDrive(B.File, "Lumivale", [&](int64_t InId, const std::string&) { Id = InId, bDone = true; }, nullptr);
    FBench::Pump([&] { return bDone; });
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // Id stays 0 until the callback sets it, so anything below 1 counts as a failure.
    if (Id < 1) State.SkipWithError("the client's upload failed");
    State.SetIterationTime(Seconds);
    Keep(B.ClientBestSeconds, Seconds);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileBytes));
}

void CurlUpload(benchmark::State& State) {
  FBench& B = Bench();
  const std::string Base = B.Server.GetBaseUrl();
  for (auto _ : State) {
    B.Server.ClearRequests();
    // The session is opened beforehand: what is timed is the transfer of the bytes.
    const std::string Opened = Run("curl -s -X POST " + B.Headers() + " -H 'Content-Type: application/json' -d '" +
                                   nlohmann::json{{"name", "curl.bin"}, {"parent_id", 900}, {"size", FileBytes}}.dump() +
                                   "' '" + Base + "/api/drive/uploads'");
    // With exceptions off, bad or empty output gives a discarded value, which the is_object test
    // below catches.
    const auto Answer = nlohmann::json::parse(Opened, nullptr, false);
    if (!Answer.is_object() || !Answer.contains("upload_id")) {
      State.SkipWithError("no upload session for curl");
      // SkipWithError doesn't leave the loop body, and the code below needs upload_id.
      break;
    }
    // The body is discarded and only the status code printed, so Status can be compared with "200"
    // directly.
    const std::string Put = "curl -s -o /dev/null -w '%{http_code}' -T '" + B.File + "' " + B.Headers() + " '" + Base +
                            "/api/drive/uploads/" + UrlEncode(Answer["upload_id"].get<std::string>()) + "?offset=0'";
    // The measured time includes starting the shell and curl.
    const auto Start = std::chrono::steady_clock::now();
    const std::string Status = Run(Put);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (Status != "200") State.SkipWithError("curl's upload failed");
    State.SetIterationTime(Seconds);
    Keep(B.CurlBestSeconds, Seconds);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileBytes));
}

BENCHMARK(CurlUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClientUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const FBench& B = Bench();
  // A benchmark that was filtered out leaves its best at 0, which would be a divisor here. With
  // 0.5 s for the client and 0.4 s for curl, the line shows 200 and 250 MiB/s and a ratio of 0.80.
  if (B.ClientBestSeconds > 0 && B.CurlBestSeconds > 0) {
    const double Mb = static_cast<double>(FileBytes) / (1 << 20);
    std::printf("100 MB upload on loopback, best of each: client %.0f MiB/s, curl -T %.0f MiB/s, ratio %.2f (goal: at least 0.80)\n",
                Mb / B.ClientBestSeconds, Mb / B.CurlBestSeconds, B.CurlBestSeconds / B.ClientBestSeconds);
  }
  return 0;
}
