/*
 * Builds small glTF files in memory, loads them through the test world and checks the components
 * that come out. Each test describes nodes, lights or materials as JSON, packs them with Glb(),
 * hands the bytes to the scene and pumps until the load has answered; only then is the placed
 * scene read. Parts are found again by node name, so a node that is checked needs a name of its
 * own. The expected numbers also cover the change from glTF's metres and axes to the world's
 * centimetres.
 */
#include <gtest/gtest.h>

#include "Scene/LightComponent.h"
#include "SceneTestWorld.h"
#include "TestGltf.h"
#include "TestImages.h"

namespace {
using nlohmann::json;

// A box node placed at X metres along glTF's x (the world's y) with the given extras.
int BoxNode(FTestGltf& G, int Mesh, double X, const json& Extras, int Parent = -1) {
  // The translation is relative to the parent, so the node stands at X in the world only while its
  // parents are not moved. The parents used here all sit at zero.
  json Node = {{"mesh", Mesh}, {"translation", {X, 0, 0}}};
  // A null argument leaves the key out altogether, which is not the same input as an empty extras
  // object.
  if (!Extras.is_null()) Node["extras"] = Extras;
  return G.AddNode(Node, Parent);
}

// Returns the first part with that name, or null when there is none.
UStaticMeshComponent* Part(ALumivalePlacedScene* Scene, const std::string& Name) {
  std::vector<UStaticMeshComponent*> Parts;
  Scene->GetComponents(Parts);
  for (UStaticMeshComponent* P : Parts)
    if (P->GetName() == Name) return P;
  return nullptr;
}

// A part that was not found answers "missing" instead of an empty list, so it cannot pass for a
// part that is expected to have no tags.
std::vector<std::string> Tags(UStaticMeshComponent* C) { return C ? C->ComponentTags : std::vector<std::string>{"missing"}; }
}  // namespace

// A part takes its tags from the nearest node with a say. The terrain id under the room drops the
// room's tags, and the inner room's face b replaces the outer a. "under slab" has no extras and
// inherits from its parent, where the room record wins over type id 18. Key case does not matter
// and 23.0 counts as 23, but 23.5 is not rounded.
TEST(PlacedSceneTest, TagsPartsFromTheirNodeExtras) {
  FTestGltf G;
  const int Box = G.AddBoxMesh();
  auto Named = [&](int Node, const char* Name) { G.Doc["nodes"][Node]["name"] = Name; };
  Named(BoxNode(G, Box, 0, {{"korvix_room", {{"face", "north"}, {"piece", "Window"}}}, {"excludeFromBounds", true}}), "room");
  Named(BoxNode(G, Box, 2, {{"korvix_type_id", 23}}, 0), "terrain under room");
  // This parent has no mesh and so makes no part itself; its extras only show up on the child.
  const int SlabParent = G.AddNode({{"extras", {{"korvix_type_id", 18}, {"korvix_room", {{"face", "east"}, {"piece", "ceiling"}}}, {"excludeFromBounds", true}}}});
  Named(BoxNode(G, Box, 4, nullptr, SlabParent), "under slab");
  const int Outer = G.AddNode({{"extras", {{"korvix_room", {{"face", "a"}, {"piece", "trim"}}}}}});
  Named(BoxNode(G, Box, 6, {{"korvix_room", {{"face", "b"}, {"piece", "glass"}}}}, Outer), "inner room");
  Named(BoxNode(G, Box, 8, {{"Korvix_Type_Id", 23.0}}), "terrain");
  Named(BoxNode(G, Box, 10, {{"korvix_type_id", 23.5}}), "almost terrain");
  // One metre down puts the top of the one-metre box at height 0, which the slab's TopHeight is
  // checked against below.
  G.Doc["nodes"][BoxNode(G, Box, 12, {{"korvix_type_id", 18}})]["translation"] = {12, -1, 0};
  G.Doc["nodes"].back()["name"] = "ground slab";
  Named(BoxNode(G, Box, 14, {{"excludeFromBounds", true}}), "left out");
  Named(BoxNode(G, Box, 16, nullptr), "plain");

  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("tags", G.Glb(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  ALumivalePlacedScene* S = T.Scene->GetPlaced();
  ASSERT_NE(S, nullptr);
  using V = std::vector<std::string>;
  struct Case {
    const char* Name;
    V Expected;
  };
  const Case Cases[] = {
      {"room", {"lumivale.room", "lumivale.room.face.north", "lumivale.room.piece.Window", "lumivale.excludeFromBounds"}},
      {"terrain under room", {"lumivale.terrain"}},
      {"under slab", {"lumivale.room", "lumivale.room.face.east", "lumivale.room.piece.ceiling", "lumivale.excludeFromBounds"}},
      {"inner room", {"lumivale.room", "lumivale.room.face.b", "lumivale.room.piece.glass"}},
      {"terrain", {"lumivale.terrain"}},
      {"almost terrain", {}},
      {"ground slab", {"lumivale.slab"}},
      {"left out", {"lumivale.excludeFromBounds"}},
      {"plain", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(Tags(Part(S, C.Name)), C.Expected) << C.Name;
  // The nine boxes count; the two parents without a mesh do not.
  EXPECT_EQ(S->NumReportedParts(), 9);

  // The box of a part at X metres spans world y from 100 X to 100 X + 100 cm; glTF's z is -x here.
  const FPlanRect Slab = T.Scene->GroundSlabRect();
  EXPECT_TRUE(Slab.bValid);
  EXPECT_DOUBLE_EQ(Slab.MinY, 1200);
  EXPECT_FLOAT_EQ(Slab.TopHeight, 0);
  // The terrain rectangle is the union of both terrain parts: the one at 2 m gives the lower end
  // of 200, the one at 8 m the upper end of 900. The part with id 23.5, at 10 m, would have pushed
  // it to 1100.
  const FPlanRect Terrain = T.Scene->TerrainRect();
  EXPECT_TRUE(Terrain.bValid);
  EXPECT_DOUBLE_EQ(Terrain.MinY, 200);
  EXPECT_DOUBLE_EQ(Terrain.MaxY, 900);
  const auto Excluded = T.Scene->ExcludedPartRects();
  ASSERT_EQ(Excluded.size(), 1u);  // room parts and terrain are not obstacles
  EXPECT_DOUBLE_EQ(Excluded[0].Min.Y, 1400);
  const auto Rooms = T.Scene->CollectRoomParts();
  ASSERT_EQ(Rooms.size(), 3u);
  EXPECT_EQ(Rooms[0].FaceName, "north");
  EXPECT_EQ(Rooms[0].Piece, ERoomPiece::Window);
  EXPECT_EQ(Rooms[1].Piece, ERoomPiece::Ceiling);
  EXPECT_EQ(Rooms[2].Piece, ERoomPiece::Glass);
  FVector Centre, Half;
  ASSERT_TRUE(T.Scene->PlacedBounds(Centre, Half));
  EXPECT_DOUBLE_EQ(Centre.Y - Half.Y, 200);   // the excluded room box at 0 is left out
  EXPECT_DOUBLE_EQ(Centre.Y + Half.Y, 1700);  // the excluded part at 14 m too
}

// A positive reachMetres replaces the light's own range and becomes centimetres: 5 gives 500
// although the range is 3 m. A missing or negative reach falls back to the range, 300. The source
// radius goes from millimetres to centimetres, 30 to 3, and a negative one becomes 0.
TEST(PlacedSceneTest, LightsFollowTheMakersLightExtras) {
  FTestGltf G;
  G.Doc["extensionsUsed"] = {"KHR_lights_punctual"};
  G.Doc["extensions"]["KHR_lights_punctual"]["lights"] = {
      {{"type", "point"}, {"intensity", 20}, {"range", 3}}, {{"type", "spot"}, {"spot", {{"outerConeAngle", 0.5}}}}, {{"type", "directional"}}};
  auto LightNode = [&](int Light, const json& Extras) {
    json Node = {{"extensions", {{"KHR_lights_punctual", {{"light", Light}}}}}};
    if (!Extras.is_null()) Node["extras"] = Extras;
    return G.AddNode(Node);
  };
  LightNode(0, {{"korvix_light", {{"reachMetres", 5}, {"source", {{"sourceRadiusMm", 30}}}}}});
  LightNode(1, {{"korvix_light", {{"reachMetres", 2}}}});
  LightNode(2, {{"korvix_light", {{"reachMetres", 9}}}});
  LightNode(0, nullptr);
  LightNode(0, {{"korvix_light", {{"reachMetres", -1}, {"source", {{"sourceRadiusMm", -5}}}}}});
  G.AddNode({{"mesh", G.AddBoxMesh()}});

  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("lights", G.Glb(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  std::vector<ULightComponent*> Lights;
  T.Scene->GetPlaced()->GetComponents(Lights);
  ASSERT_EQ(Lights.size(), 5u);
  struct Case {
    float Attenuation, SourceRadius;
  };
  // The third row only keeps the indices in step with Lights. That light is directional, has no
  // attenuation radius to compare and is left out of the loop.
  const Case Cases[] = {{500, 3}, {200, 0}, {0, 0}, {300, 0}, {300, 0}};
  for (int I : {0, 1, 3, 4}) {
    auto* Point = dynamic_cast<UPointLightComponent*>(Lights[I]);
    ASSERT_NE(Point, nullptr) << I;
    EXPECT_FLOAT_EQ(Point->AttenuationRadius, Cases[I].Attenuation) << I;
    EXPECT_FLOAT_EQ(Point->SourceRadius, Cases[I].SourceRadius) << I;
    EXPECT_FLOAT_EQ(Point->ContactShadowLength, 0.05f) << I;
    EXPECT_FALSE(Point->ContactShadowLengthInWS);
  }
  EXPECT_NE(dynamic_cast<USpotLightComponent*>(Lights[1]), nullptr);
  // glTF gives the cone angle in radians and the component holds degrees: 0.5 x 180 / pi =
  // 28.6479.
  EXPECT_NEAR(dynamic_cast<USpotLightComponent*>(Lights[1])->OuterConeAngle, 28.6479, 1e-3);
  ASSERT_NE(dynamic_cast<UDirectionalLightComponent*>(Lights[2]), nullptr);
  EXPECT_FALSE(Lights[2]->IsVisible());
  EXPECT_TRUE(Lights[0]->IsVisible());
  EXPECT_FLOAT_EQ(Lights[0]->Intensity, 20);
  // glTF lights shine along their node's -z: the world's +x.
  EXPECT_NEAR(Lights[0]->GetForwardVector().X, 1, 1e-9);
}

// Outside glass the specular factor is halved, so 0.6 becomes 0.3, and a material that names no
// factor has glTF's default of 1 and gets 0.5. Glass shows 0.5 for another reason: its factor of
// 0.9 is ignored.
TEST(PlacedSceneTest, TransmissiveMaterialsUseTheGlassAndSpecularIsCorrected) {
  FTestGltf G;
  const int Glass = G.AddMaterial({{"extensions", {{"KHR_materials_transmission", {{"transmissionFactor", 1}}},
                                                   {"KHR_materials_specular", {{"specularColorFactor", {0.2, 0.4, 0.6}}, {"specularFactor", 0.9}}}}}});
  const int Shiny = G.AddMaterial({{"extensions", {{"KHR_materials_specular", {{"specularFactor", 0.6}}}}}});
  const int Plain = G.AddMaterial({{"extensions", {{"KHR_materials_specular", json::object()}}}});
  const int Leaf = G.AddMaterial({{"alphaMode", "MASK"}, {"doubleSided", true}});
  const int Veil = G.AddMaterial({{"alphaMode", "BLEND"}});
  // The size is deliberately not a power of two. For the triplanar group each side goes down to
  // one, 6 x 3 to 4 x 2, and the mip chain is then 4 x 2, 2 x 1 and 1 x 1.
  const int Picture = G.AddTexture(TestImages::EncodePng(6, 3, TestImages::Solid(6, 3, 1, 2, 3)), "image/png");
  const int Ground = G.AddMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Picture}}}}},
                                    {"extras", {{"korvix_triplanar", {{"tile_scale_mm", 500}}}}}});
  // The material's index becomes part of the node name, which is how the Material lambda finds the
  // part again.
  for (int M : {Glass, Shiny, Plain, Leaf, Veil, Ground}) G.AddNode({{"mesh", G.AddBoxMesh(M)}, {"name", "m" + std::to_string(M)}});

  FSceneTestWorld T;
  T.Scene->LoadSceneBytes("materials", G.Glb(), 1);
  ASSERT_TRUE(T.PumpUntilAnswers(1));
  auto Material = [&](int M) { return Part(T.Scene->GetPlaced(), "m" + std::to_string(M))->GetMaterial(0); };
  const UMaterial* GlassBase = Material(Glass)->GetBaseMaterial();
  ASSERT_NE(GlassBase, nullptr);
  EXPECT_TRUE(GlassBase->bGlass);
  EXPECT_EQ(Material(Glass)->GetVectorParameterValue("specularColorFactor"), (FLinearColor{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(Material(Glass)->GetScalarParameterValue("specularFactor"), 0.5f);  // glass takes only the colour
  EXPECT_FLOAT_EQ(*Material(Shiny)->GetScalarParameterValue("specularFactor"), 0.3f);
  EXPECT_FLOAT_EQ(*Material(Plain)->GetScalarParameterValue("specularFactor"), 0.5f);
  EXPECT_FALSE(Material(Shiny)->GetBaseMaterial()->bGlass);
  EXPECT_EQ(Material(Leaf)->GetBlendMode(), EBlendMode::Masked);
  EXPECT_TRUE(Material(Leaf)->IsTwoSided());
  EXPECT_EQ(Material(Veil)->GetBlendMode(), EBlendMode::Translucent);
  EXPECT_FALSE(Material(Veil)->IsTwoSided());
  // A triplanar material's picture moves to the triplanar texture group, as a mip chain.
  auto Texture = Material(Ground)->GetTextureParameterValue(MaterialParameterNames::BaseColorTexture);
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->LODGroup, ETextureGroup::TEXTUREGROUP_Project01);
  EXPECT_EQ(Texture->GetSizeX(), 4);
  EXPECT_EQ(Texture->GetSizeY(), 2);
  EXPECT_EQ(Texture->Mips.size(), 3u);
}
