#pragma once
// What the flow benchmarks share: a large binary glTF built in code, and the times the best
// plain tools take for the same work (curl fetching the export, tinygltf parsing the bytes).
#include <chrono>
#include <string>

namespace benchmark {
class State;
}

using FBenchClock = std::chrono::steady_clock;
inline double MsSince(FBenchClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(FBenchClock::now() - Start).count();
}

// One mesh: a grid of Side x Side vertices (positions) with 32-bit indices, about 20 MB for a
// side of 745. SceneExtrasJson, when not empty, becomes the scene's "extras".
std::string GridGlb(int Side, const std::string& SceneExtrasJson);
// curl posting an empty export request to the address with the session's headers; -1 when it
// failed.
double CurlExportMs(const std::string& Url, const std::string& Token);
double TinyGltfParseMs(const std::string& Bytes);

// The sums over a benchmark's rounds: the application's three phases in milliseconds beside the
// plain tools', reported as means with the ratio of the whole to the tools.
struct FPhaseTimes {
  double Download = 0, Reading = 0, Placing = 0, Curl = 0, Parse = 0;
  // One round: the application's marks since its start (downloaded, read, shown), then curl
  // fetching the export and tinygltf parsing the bytes.
  void AddRound(double DownloadedMs, double ReadMs, double ShownMs, const std::string& ExportUrl, const std::string& Token,
                const std::string& Bytes);
  void Report(benchmark::State& State, double FileMiB, const char* DownloadName, const char* RatioName) const;
};
