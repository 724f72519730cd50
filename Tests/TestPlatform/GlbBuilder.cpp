#include "GlbBuilder.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace {

void Append(std::vector<uint8_t>& Out, const void* Data, size_t Size) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  Out.insert(Out.end(), Bytes, Bytes + Size);
}

void AppendU32(std::vector<uint8_t>& Out, uint32_t Value) { Append(Out, &Value, 4); }

}  // namespace

std::vector<uint8_t> BuildGlb(const FGlbModel& Model) {
  std::vector<float> Positions;
  std::vector<float> Normals;
  std::vector<uint16_t> Indices;
  float Lo[3] = {1e30f, 1e30f, 1e30f};
  float Hi[3] = {-1e30f, -1e30f, -1e30f};
  // Each face: the axis it faces along, its sign, and its four corners in counter-clockwise order.
  for (const FGlbBox& Box : Model.Boxes) {
    for (int Axis = 0; Axis < 3; ++Axis) {
      for (int Sign = 0; Sign < 2; ++Sign) {
        const int U = (Axis + 1) % 3;
        const int V = (Axis + 2) % 3;
        const float Fixed = Sign ? Box.Max[Axis] : Box.Min[Axis];
        const float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const auto Base = static_cast<uint16_t>(Positions.size() / 3);
        for (const auto& Corner : Corners) {
          float P[3];
          P[Axis] = Fixed;
          P[U] = Corner[0] ? Box.Max[U] : Box.Min[U];
          P[V] = Corner[1] ? Box.Max[V] : Box.Min[V];
          for (int k = 0; k < 3; ++k) {
            Positions.push_back(P[k]);
            Lo[k] = std::min(Lo[k], P[k]);
            Hi[k] = std::max(Hi[k], P[k]);
            Normals.push_back(k == Axis ? (Sign ? 1.0f : -1.0f) : 0.0f);
          }
        }
        const uint16_t Front[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t Back[6] = {0, 2, 1, 0, 3, 2};
        for (const uint16_t I : (Sign ? Front : Back)) Indices.push_back(static_cast<uint16_t>(Base + I));
      }
    }
  }

  std::vector<uint8_t> Bin;
  Append(Bin, Positions.data(), Positions.size() * 4);
  const size_t NormalsOffset = Bin.size();
  Append(Bin, Normals.data(), Normals.size() * 4);
  const size_t IndicesOffset = Bin.size();
  Append(Bin, Indices.data(), Indices.size() * 2);
  while (Bin.size() % 4) Bin.push_back(0);

  const size_t VertexCount = Positions.size() / 3;
  nlohmann::json Json = {
      {"asset", {{"version", "2.0"}, {"generator", "Lumivale test platform"}}},
      {"scene", 0},
      {"scenes", {{{"name", Model.Name}, {"nodes", {0}}}}},
      {"nodes", {{{"name", Model.Name}, {"mesh", 0}}}},
      {"meshes",
       {{{"name", Model.Name},
         {"primitives",
          {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", 0}, {"mode", 4}}}}}}},
      {"materials",
       {{{"name", Model.Name + " material"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {Model.BaseColor[0], Model.BaseColor[1], Model.BaseColor[2], Model.BaseColor[3]}},
           {"metallicFactor", 0.0},
           {"roughnessFactor", 0.8}}}}}},
      {"buffers", {{{"byteLength", Bin.size()}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", Positions.size() * 4}, {"target", 34962}},
        {{"buffer", 0}, {"byteOffset", NormalsOffset}, {"byteLength", Normals.size() * 4}, {"target", 34962}},
        {{"buffer", 0}, {"byteOffset", IndicesOffset}, {"byteLength", Indices.size() * 2}, {"target", 34963}}}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", 5126},
         {"count", VertexCount},
         {"type", "VEC3"},
         {"min", {Lo[0], Lo[1], Lo[2]}},
         {"max", {Hi[0], Hi[1], Hi[2]}}},
        {{"bufferView", 1}, {"componentType", 5126}, {"count", VertexCount}, {"type", "VEC3"}},
        {{"bufferView", 2}, {"componentType", 5123}, {"count", Indices.size()}, {"type", "SCALAR"}}}},
  };
  if (!Model.SceneExtrasJson.empty()) {
    auto Extras = nlohmann::json::parse(Model.SceneExtrasJson, nullptr, false);
    if (Extras.is_object()) Json["scenes"][0]["extras"] = Extras;
  }
  std::string Text = Json.dump();
  while (Text.size() % 4) Text += ' ';

  std::vector<uint8_t> Out;
  AppendU32(Out, 0x46546C67);  // "glTF"
  AppendU32(Out, 2);
  AppendU32(Out, static_cast<uint32_t>(12 + 8 + Text.size() + 8 + Bin.size()));
  AppendU32(Out, static_cast<uint32_t>(Text.size()));
  AppendU32(Out, 0x4E4F534A);  // "JSON"
  Append(Out, Text.data(), Text.size());
  AppendU32(Out, static_cast<uint32_t>(Bin.size()));
  AppendU32(Out, 0x004E4942);  // "BIN\0"
  Append(Out, Bin.data(), Bin.size());
  return Out;
}
