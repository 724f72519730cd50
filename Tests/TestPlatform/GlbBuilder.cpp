#include "GlbBuilder.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

void Append(std::vector<uint8_t>& Out, const void* Data, size_t Size) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  Out.insert(Out.end(), Bytes, Bytes + Size);
}

void AppendU32(std::vector<uint8_t>& Out, uint32_t Value) { Append(Out, &Value, 4); }

// Appends the boxes as one indexed mesh (positions, normals, indices) to the binary chunk and
// its views and accessors to the document; answers the mesh's primitive.
nlohmann::json AppendBoxMesh(const std::vector<FGlbBox>& Boxes, int Material, std::vector<uint8_t>& Bin, nlohmann::json& Json) {
  std::vector<float> Positions;
  std::vector<float> Normals;
  std::vector<uint16_t> Indices;
  float Lo[3] = {1e30f, 1e30f, 1e30f};
  float Hi[3] = {-1e30f, -1e30f, -1e30f};
  // Each face: the axis it faces along, its sign, and its four corners in counter-clockwise order.
  for (const FGlbBox& Box : Boxes) {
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
  const auto View = [&](const void* Data, size_t Size, int Target) {
    const size_t Offset = Bin.size();
    Append(Bin, Data, Size);
    while (Bin.size() % 4) Bin.push_back(0);
    Json["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", Offset}, {"byteLength", Size}, {"target", Target}});
    return static_cast<int>(Json["bufferViews"].size()) - 1;
  };
  const size_t VertexCount = Positions.size() / 3;
  const int PositionView = View(Positions.data(), Positions.size() * 4, 34962);
  const int NormalView = View(Normals.data(), Normals.size() * 4, 34962);
  const int IndexView = View(Indices.data(), Indices.size() * 2, 34963);
  const int First = static_cast<int>(Json["accessors"].size());
  Json["accessors"].push_back({{"bufferView", PositionView},
                               {"componentType", 5126},
                               {"count", VertexCount},
                               {"type", "VEC3"},
                               {"min", {Lo[0], Lo[1], Lo[2]}},
                               {"max", {Hi[0], Hi[1], Hi[2]}}});
  Json["accessors"].push_back({{"bufferView", NormalView}, {"componentType", 5126}, {"count", VertexCount}, {"type", "VEC3"}});
  Json["accessors"].push_back({{"bufferView", IndexView}, {"componentType", 5123}, {"count", Indices.size()}, {"type", "SCALAR"}});
  return {{"attributes", {{"POSITION", First}, {"NORMAL", First + 1}}}, {"indices", First + 2}, {"material", Material}, {"mode", 4}};
}

}  // namespace

std::vector<uint8_t> BuildGlb(const FGlbModel& Model) {
  nlohmann::json Json = {
      {"asset", {{"version", "2.0"}, {"generator", "Lumivale test platform"}}},
      {"scene", 0},
      {"scenes", {{{"name", Model.Name}, {"nodes", nlohmann::json::array()}}}},
      {"nodes", nlohmann::json::array()},
      {"meshes", nlohmann::json::array()},
      {"materials",
       {{{"name", Model.Name + " material"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {Model.BaseColor[0], Model.BaseColor[1], Model.BaseColor[2], Model.BaseColor[3]}},
           {"metallicFactor", 0.0},
           {"roughnessFactor", 0.8}}}},
        {{"name", "Glass"},
         {"alphaMode", "BLEND"},
         {"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.92, 0.95, 0.25}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.05}}}}}},
      {"bufferViews", nlohmann::json::array()},
      {"accessors", nlohmann::json::array()},
  };
  std::vector<uint8_t> Bin;
  const auto AddNode = [&](const std::string& Name, const std::vector<FGlbBox>& Boxes, int Material, const std::string& Extras) {
    Json["meshes"].push_back({{"name", Name}, {"primitives", {AppendBoxMesh(Boxes, Material, Bin, Json)}}});
    nlohmann::json Node = {{"name", Name}, {"mesh", Json["meshes"].size() - 1}};
    if (!Extras.empty()) {
      auto Parsed = nlohmann::json::parse(Extras, nullptr, false);
      if (Parsed.is_object()) Node["extras"] = Parsed;
    }
    Json["nodes"].push_back(Node);
    Json["scenes"][0]["nodes"].push_back(Json["nodes"].size() - 1);
  };
  if (!Model.Boxes.empty()) AddNode(Model.Name, Model.Boxes, 0, "");
  for (const FGlbPart& Part : Model.Parts) AddNode(Part.Name, Part.Boxes, Part.bGlass ? 1 : 0, Part.ExtrasJson);
  if (Model.Parts.empty() || std::none_of(Model.Parts.begin(), Model.Parts.end(), [](const FGlbPart& P) { return P.bGlass; }))
    Json["materials"].erase(1);
  Json["buffers"] = {{{"byteLength", Bin.size()}}};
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
