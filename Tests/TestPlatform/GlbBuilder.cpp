/*
 * Turns a model made of boxes and parts into the bytes of a GLB file. BuildGlb owns one FTestGltf
 * whose document and binary chunk all steps append to. Shared materials go in first, because parts
 * refer to them by index; then come a node for the model's own boxes and one for each part, with
 * AddBoxPrimitive writing the geometry. Part order matters, since a part can hang only under one
 * listed before it.
 */
#include "GlbBuilder.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "TestGltf.h"

namespace {

// Adds the boxes as one indexed mesh (positions, normals, 16-bit indices, and with bPlanUVs
// texture coordinates from glTF x and z); answers the mesh's primitive.
nlohmann::json AddBoxPrimitive(const std::vector<FGlbBox>& Boxes, int Material, bool bPlanUVs, FTestGltf& Gltf) {
  std::vector<float> Positions;
  std::vector<float> Normals;
  std::vector<uint16_t> Indices;
  // The bounds start inside out, so the first vertex replaces both. With no boxes they would stay
  // that way; BuildGlb calls this only for a non-empty list.
  float Lo[3] = {1e30f, 1e30f, 1e30f};
  float Hi[3] = {-1e30f, -1e30f, -1e30f};
  // Each face: the axis it faces along, its sign, and its four corners in counter-clockwise order.
  for (const FGlbBox& Box : Boxes) {
    for (int Axis = 0; Axis < 3; ++Axis) {
      for (int Sign = 0; Sign < 2; ++Sign) {
        // Taking the other two axes in cyclic order makes U cross V point along +Axis: for Axis 1,
        // U is z and V is x. The corner order is therefore counter-clockwise when seen from the
        // positive side.
        const int U = (Axis + 1) % 3;
        const int V = (Axis + 2) % 3;
        const float Fixed = Sign ? Box.Max[Axis] : Box.Min[Axis];
        const float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Each box adds 24 vertices, so the second box starts at 24. Indices are 16-bit, which
        // limits one mesh to 2730 boxes (65520 vertices) before Base would wrap.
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
            // Corners are repeated for each face, not shared, because each face needs its own
            // normal for flat shading.
            Normals.push_back(k == Axis ? (Sign ? 1.0f : -1.0f) : 0.0f);
          }
        }
        const uint16_t Front[6] = {0, 1, 2, 0, 2, 3};
        // The face on the negative side is seen from the other direction, so its triangles run the
        // opposite way round to keep facing outwards.
        const uint16_t Back[6] = {0, 2, 1, 0, 3, 2};
        for (const uint16_t I : (Sign ? Front : Back)) Indices.push_back(static_cast<uint16_t>(Base + I));
      }
    }
  }
  constexpr int Vertices = 34962, VertexIndices = 34963, Float = 5126, UnsignedShort = 5123;
  const int VertexCount = static_cast<int>(Positions.size() / 3);
  const int Position = Gltf.AddAccessor(Gltf.AddBufferView(Positions.data(), Positions.size() * 4, Vertices), Float, VertexCount, "VEC3");
  // glTF requires min and max on the position accessor, and they must match the stored vertices.
  Gltf.Doc["accessors"][Position]["min"] = {Lo[0], Lo[1], Lo[2]};
  Gltf.Doc["accessors"][Position]["max"] = {Hi[0], Hi[1], Hi[2]};
  const int Normal = Gltf.AddAccessor(Gltf.AddBufferView(Normals.data(), Normals.size() * 4, Vertices), Float, VertexCount, "VEC3");
  const int Index = Gltf.AddAccessor(Gltf.AddBufferView(Indices.data(), Indices.size() * 2, VertexIndices), UnsignedShort,
                                     static_cast<int>(Indices.size()), "SCALAR");
  nlohmann::json Primitive = {{"attributes", {{"POSITION", Position}, {"NORMAL", Normal}}}, {"indices", Index}, {"material", Material}, {"mode", 4}};
  if (bPlanUVs) {
    std::vector<float> UVs;
    // Coordinates are taken from the position unscaled, so a vertex at (2, 1, 5) gets (2, 5).
    // Height plays no part.
    for (int V = 0; V < VertexCount; ++V) UVs.insert(UVs.end(), {Positions[V * 3], Positions[V * 3 + 2]});
    Primitive["attributes"]["TEXCOORD_0"] = Gltf.AddAccessor(Gltf.AddBufferView(UVs.data(), UVs.size() * 4, Vertices), Float, VertexCount, "VEC2");
  }
  return Primitive;
}

// The object a JSON text holds; null when it is empty or not an object.
nlohmann::json ObjectOf(const std::string& Text) {
  if (Text.empty()) return nullptr;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so ends as null like any other unusable text.
  auto Parsed = nlohmann::json::parse(Text, nullptr, false);
  return Parsed.is_object() ? Parsed : nlohmann::json();
}

}  // namespace

std::vector<uint8_t> BuildGlb(const FGlbModel& Model) {
  FTestGltf Gltf;
  nlohmann::json& Doc = Gltf.Doc;
  Doc["asset"]["generator"] = "Lumivale test platform";
  Doc["scenes"][0]["name"] = Model.Name;
  // This becomes material 0, the one used by the model's own boxes and by parts that ask for
  // nothing else.
  Doc["materials"] = {
      {{"name", Model.Name + " material"},
       {"pbrMetallicRoughness",
        {{"baseColorFactor", {Model.BaseColor[0], Model.BaseColor[1], Model.BaseColor[2], Model.BaseColor[3]}},
         {"metallicFactor", 0.0},
         {"roughnessFactor", 0.8}}}}};
  const bool bGlass = std::any_of(Model.Parts.begin(), Model.Parts.end(), [](const FGlbPart& P) { return P.bGlass; });
  // Glass must be pushed directly after the base material, because the part loop below refers to
  // it as index 1.
  if (bGlass)
    Doc["materials"].push_back({{"name", "Glass"},
                                {"alphaMode", "BLEND"},
                                {"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.92, 0.95, 0.25}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.05}}}});
  int ReliefMaterial = -1;
  if (std::any_of(Model.Parts.begin(), Model.Parts.end(), [](const FGlbPart& P) { return P.bRelief; })) {
    // The height picture is the document's only image, which is why the material's height_image
    // can be 0. The material's own index is 1 or 2, depending on whether glass was added, so it is
    // kept in ReliefMaterial.
    Doc["images"] = {{{"bufferView", Gltf.AddBufferView(Model.HeightPng.data(), Model.HeightPng.size())}, {"mimeType", "image/png"}}};
    ReliefMaterial = Gltf.AddMaterial({{"name", "Terrain"},
                                       {"pbrMetallicRoughness", {{"baseColorFactor", {0.45, 0.42, 0.38, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.9}}},
                                       {"extras", {{"korvix_triplanar", {{"relief_mm", Model.ReliefMm}, {"height_image", 0}}}}}});
  }
  // Part is null for the model's own boxes. An entry without boxes still gets a node, with no
  // mesh, so it can carry extras or group children. A zero translation is left out, as that is
  // glTF's default.
  const auto AddPart = [&](const std::string& Name, const std::vector<FGlbBox>& Boxes, int Material, const std::string& Extras,
                           const FGlbPart* Part, int Parent) {
    nlohmann::json Node = {{"name", Name}};
    if (!Boxes.empty()) {
      Doc["meshes"].push_back({{"name", Name}, {"primitives", {AddBoxPrimitive(Boxes, Material, Part && Part->bRelief, Gltf)}}});
      Node["mesh"] = Doc["meshes"].size() - 1;
    }
    if (nlohmann::json Object = ObjectOf(Extras); !Object.is_null()) Node["extras"] = std::move(Object);
    if (Part && (Part->Translation[0] != 0 || Part->Translation[1] != 0 || Part->Translation[2] != 0))
      Node["translation"] = {Part->Translation[0], Part->Translation[1], Part->Translation[2]};
    return Gltf.AddNode(std::move(Node), Parent);
  };
  if (!Model.Boxes.empty()) AddPart(Model.Name, Model.Boxes, 0, "", nullptr, -1);
  std::vector<int> PartNodes;
  for (const FGlbPart& Part : Model.Parts) {
    // Relief wins over glass, and a part's own colour, handled next, replaces either.
    int Material = Part.bRelief ? ReliefMaterial : Part.bGlass ? 1 : 0;
    if (Part.bOwnColour) {
      Doc["materials"].push_back({{"name", Part.Name + " material"},
                                  {"pbrMetallicRoughness",
                                   {{"baseColorFactor", {Part.Colour[0], Part.Colour[1], Part.Colour[2], Part.Colour[3]}},
                                    {"metallicFactor", 0.0},
                                    {"roughnessFactor", 0.8}}}});
      Material = static_cast<int>(Doc["materials"].size()) - 1;
    }
    // Parent counts parts, while glTF counts nodes, and PartNodes translates. If the model has
    // boxes of its own they take node 0, so part 0 is node 1 and a Parent of 0 becomes 1. A Parent
    // that is negative, or not yet added, makes the part a root of the scene.
    const int Parent = Part.Parent >= 0 && Part.Parent < static_cast<int>(PartNodes.size()) ? PartNodes[Part.Parent] : -1;
    PartNodes.push_back(AddPart(Part.Name, Part.Boxes, Material, Part.ExtrasJson, &Part, Parent));
  }
  if (nlohmann::json Object = ObjectOf(Model.SceneExtrasJson); !Object.is_null()) Doc["scenes"][0]["extras"] = std::move(Object);
  return Gltf.Glb();
}
