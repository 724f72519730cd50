#include "BenchmarkModels.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Gltf/TinyGltfInclude.h"

std::string GridGlb(int Side, const std::string& SceneExtrasJson) {
  std::vector<float> Positions;
  Positions.reserve(static_cast<size_t>(Side) * Side * 3);
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) Positions.insert(Positions.end(), {X * 0.01f, 0.0f, Y * 0.01f});
  std::vector<uint32_t> Indices;
  for (int Y = 0; Y + 1 < Side; ++Y)
    for (int X = 0; X + 1 < Side; ++X) {
      const uint32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
      Indices.insert(Indices.end(), {A, C, B, B, C, D});
    }
  const size_t PositionBytes = Positions.size() * 4, IndexBytes = Indices.size() * 4;
  const float Max = (Side - 1) * 0.01f;
  const std::string Scene = SceneExtrasJson.empty() ? R"({"nodes":[0]})" : R"({"nodes":[0],"extras":)" + SceneExtrasJson + "}";
  char Json[1024];
  std::snprintf(Json, sizeof Json,
                R"({"asset":{"version":"2.0"},"scene":0,"scenes":[%s],"nodes":[{"mesh":0}],)"
                R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                R"("accessors":[{"bufferView":0,"componentType":5126,"count":%zu,"type":"VEC3","min":[0,0,0],"max":[%g,0,%g]},)"
                R"({"bufferView":1,"componentType":5125,"count":%zu,"type":"SCALAR"}],)"
                R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":%zu},{"buffer":0,"byteOffset":%zu,"byteLength":%zu}],)"
                R"("buffers":[{"byteLength":%zu}]})",
                Scene.c_str(), Positions.size() / 3, Max, Max, Indices.size(), PositionBytes, PositionBytes, IndexBytes,
                PositionBytes + IndexBytes);
  std::string JsonChunk = Json;
  while (JsonChunk.size() % 4) JsonChunk += ' ';
  const auto Le32 = [](size_t V) { return std::string{char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)}; };
  std::string Bin(PositionBytes + IndexBytes, '\0');
  std::memcpy(Bin.data(), Positions.data(), PositionBytes);
  std::memcpy(Bin.data() + PositionBytes, Indices.data(), IndexBytes);
  const size_t Total = 12 + 8 + JsonChunk.size() + 8 + Bin.size();
  return "glTF" + Le32(2) + Le32(Total) + Le32(JsonChunk.size()) + "JSON" + JsonChunk + Le32(Bin.size()) + std::string("BIN\0", 4) + Bin;
}

double CurlExportMs(const std::string& Url, const std::string& Token) {
  const std::string Command = "curl -s -o /dev/null --data-binary '{}' -H 'Content-Type: application/json' -H 'Authorization: Bearer " +
                              Token + "' -H 'X-Org-Id: 42' '" + Url + "'";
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
  State.counters[RatioName] = (Download + Reading + Placing) / (Curl + Parse);
}

void FPhaseTimes::AddRound(double DownloadedMs, double ReadMs, double ShownMs, const std::string& ExportUrl,
                           const std::string& Token, const std::string& Bytes) {
  Download += DownloadedMs;
  Reading += ReadMs - DownloadedMs;
  Placing += ShownMs - ReadMs;
  Curl += CurlExportMs(ExportUrl, Token);
  Parse += TinyGltfParseMs(Bytes);
}
