/*
 * Builds the model the flow benchmarks open and times the plain tools on the same work. The grid's
 * bytes go to the test platform and, through AddRound, to tinygltf, while curl posts to the export
 * address. AddRound only adds to the running sums, so Report comes after the last round and
 * divides them by the iteration count.
 */
#include "BenchmarkModels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Gltf/TinyGltfInclude.h"
#include "TestGltf.h"

std::string GridGlb(int Side, const std::string& SceneExtrasJson) {
  std::vector<float> Positions;
  Positions.reserve(static_cast<size_t>(Side) * Side * 3);
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) Positions.insert(Positions.end(), {X * 0.01f, 0.0f, Y * 0.01f});
  std::vector<uint32_t> Indices;
  for (int Y = 0; Y + 1 < Side; ++Y)
    for (int X = 0; X + 1 < Side; ++X) {
      // Side 2 gives A=0, B=1, C=2, D=3; the order A, C, B turns both triangles' front towards +Y.
      const uint32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
      Indices.insert(Indices.end(), {A, C, B, B, C, D});
    }
  FTestGltf Gltf;
  const int Mesh = Gltf.AddMesh(Positions, Indices);
  const float Max = (Side - 1) * 0.01f;
  // glTF requires bounds on a position accessor; side 745 reaches 744 * 0.01 = 7.44.
  Gltf.Doc["accessors"][0]["min"] = {0, 0, 0};
  Gltf.Doc["accessors"][0]["max"] = {Max, 0, Max};
  Gltf.AddNode({{"mesh", Mesh}});
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  if (!SceneExtrasJson.empty()) Gltf.Doc["scenes"][0]["extras"] = nlohmann::json::parse(SceneExtrasJson, nullptr, false);
  const std::vector<uint8_t> Bytes = Gltf.Glb();
  return {Bytes.begin(), Bytes.end()};
}

double CurlExportMs(const std::string& Url, const std::string& Token) {
  const std::string Command = "curl -s -o /dev/null --data-binary '{}' -H 'Content-Type: application/json' -H 'Authorization: Bearer " +
                              Token + "' -H 'X-Org-Id: 42' '" + Url + "'";
  // The time includes starting the shell and curl.
  const auto Start = FBenchClock::now();
  if (std::system(Command.c_str()) != 0) return -1;
  return MsSince(Start);
}

double TinyGltfParseMs(const std::string& Bytes) {
  const auto Start = FBenchClock::now();
  tinygltf::TinyGLTF Loader;
  tinygltf::Model Model;
  std::string Error, Warning;
  const bool bOk = Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, reinterpret_cast<const unsigned char*>(Bytes.data()),
                                               static_cast<unsigned>(Bytes.size()), "");
  benchmark::DoNotOptimize(Model);
  // The time is taken before Model is destroyed, so freeing it is not counted.
  return bOk ? MsSince(Start) : -1;
}

void FPhaseTimes::Report(benchmark::State& State, double FileMiB, const char* DownloadName, const char* RatioName) const {
  const double N = static_cast<double>(State.iterations());
  State.counters["file_MiB"] = FileMiB;
  State.counters[DownloadName] = Download / N;
  State.counters["reading_ms"] = Reading / N;
  State.counters["placing_ms"] = Placing / N;
  State.counters["curl_fetch_ms"] = Curl / N;
  State.counters["tinygltf_parse_ms"] = Parse / N;
  // Both sums cover the same rounds, so the count cancels; below 1 the application was faster.
  State.counters[RatioName] = (Download + Reading + Placing) / (Curl + Parse);
}

void FPhaseTimes::AddRound(double DownloadedMs, double ReadMs, double ShownMs, const std::string& ExportUrl,
                           const std::string& Token, const std::string& Bytes) {
  // The marks are cumulative: 100, 130 and 150 ms add 100, 30 and 20.
  Download += DownloadedMs;
  Reading += ReadMs - DownloadedMs;
  Placing += ShownMs - ReadMs;
  Curl += CurlExportMs(ExportUrl, Token);
  Parse += TinyGltfParseMs(Bytes);
}
