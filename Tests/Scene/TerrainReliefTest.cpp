/*
 * Checks the raised surface that is laid over a flat terrain part: which materials ask for it,
 * which triangles form the part's top face, and what the finished mesh looks like. The models are
 * small glTF files built in memory with a striped height image and loaded through FTerrainWorld.
 * The surface is not there yet when the load is answered; it is built by scene tasks and placed
 * later. A test must therefore pump the world until it appears, or wait for the tasks and pump
 * once more before it may say that none came.
 */
#include <gtest/gtest.h>

#include "Scene/LumivaleTerrainRelief.h"
#include "Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"
#include "TestGltf.h"
#include "TestImages.h"

namespace {
using nlohmann::json;

// A terrain slab of Width x Depth metres and 0.2 m high, its texture coordinates the plan in
// metres (glTF x and z), so its top face maps the height image once a metre.
int TerrainMesh(FTestGltf& G, float Width, float Depth, int Material) {
  std::vector<float> P, UV;
  for (int I = 0; I < 8; ++I) {
    const float X = (I & 1) * Width, Y = ((I >> 1) & 1) * 0.2f, Z = ((I >> 2) & 1) * Depth;
    P.insert(P.end(), {X, Y, Z});
    UV.insert(UV.end(), {X, Z});
  }
  const int Mesh = G.AddBoxMesh(Material);
  // Only positions and texture coordinates are replaced. The box keeps its indices, so the corners
  // above must stay in the order those indices expect.
  G.Doc["meshes"][Mesh]["primitives"][0]["attributes"]["POSITION"] = G.AddAccessor(G.AddBufferView(P.data(), P.size() * 4), 5126, 8, "VEC3");
  G.Doc["meshes"][Mesh]["primitives"][0]["attributes"]["TEXCOORD_0"] = G.AddAccessor(G.AddBufferView(UV.data(), UV.size() * 4), 5126, 8, "VEC2");
  return Mesh;
}

// A height image of two rows: black, then white.
std::vector<uint8_t> StripedHeights() {
  std::vector<uint8_t> Bgra = TestImages::Solid(4, 2, 0, 0, 0);
  // A row is 4 pixels of 4 bytes, so bytes 16 to 31 are the second row.
  for (int I = 16; I < 32; ++I) Bgra[I] = 255;
  return TestImages::EncodePng(4, 2, Bgra);
}

// A model with one terrain part whose material carries the given triplanar extras; its height
// image is a picture no texture shows.
std::vector<uint8_t> TerrainModel(const json& Triplanar, float Width = 2, float Depth = 1.5f) {
  FTestGltf G;
  const std::vector<uint8_t> Png = StripedHeights();
  G.Doc["images"].push_back({{"bufferView", G.AddBufferView(Png.data(), Png.size())}, {"mimeType", "image/png"}});
  json Material = {{"name", "soil"}};
  // A null value leaves the extras out altogether, which makes a terrain that asks for no relief.
  if (!Triplanar.is_null()) Material["extras"] = {{"korvix_triplanar", Triplanar}};
  const int Mesh = TerrainMesh(G, Width, Depth, G.AddMaterial(Material));
  G.AddNode({{"name", "ground"}, {"mesh", Mesh}, {"extras", {{"korvix_type_id", 23}}}});
  return G.Glb();
}

struct FTerrainWorld : FSceneTestWorld {
  // True means that the load was answered and went well. It says nothing about the relief, which
  // may still be building.
  bool Load(const std::vector<uint8_t>& Bytes) {
    Scene->LoadSceneBytes("terrain", Bytes, 1);
    return PumpUntilAnswers(1) && Events.back().bOk;
  }
  UStaticMeshComponent* Ground() const {
    std::vector<UStaticMeshComponent*> Parts;
    Scene->GetPlaced()->GetComponents(Parts);
    for (UStaticMeshComponent* P : Parts)
      if (P->GetName() == "ground") return P;
    return nullptr;
  }
  // Null until the surface has been placed, so it has to be asked again after pumping. Like
  // Ground, it needs a placed scene and must not be called after ClearScene.
  UProceduralMeshComponent* Relief() const {
    std::vector<UProceduralMeshComponent*> Found;
    Scene->GetPlaced()->GetComponents(Found);
    return Found.empty() ? nullptr : Found.front();
  }
};

}  // namespace

TEST(TerrainReliefTest, TheMaterialAsksForReliefWithAHeightAndAnImage) {
  const json Good = {{"relief_mm", 40}, {"height_image", 2}};
  const struct {
    const char* Case;
    json Primitives;
    std::optional<float> Height;
  } Cases[] = {
      {"the first primitive asks", json::array({{{"material", 0}}}), 4.0f},
      {"a later primitive asks", json::array({{{"material", 1}}, {{"material", 0}}}), 4.0f},
      {"no material", json::array({json::object()}), std::nullopt},
      {"a material that is no integer", json::array({{{"material", 0.5}}}), std::nullopt},
      {"no relief height", json::array({{{"material", 2}}}), std::nullopt},
      {"an image below 0", json::array({{{"material", 3}}}), std::nullopt},
      {"a material that does not exist", json::array({{{"material", 9}}}), std::nullopt},
  };
  for (const auto& Case : Cases) {
    // The materials by index: 0 asks for 40 mm, which is 4 cm, 1 is empty, 2 has a height of 0 and
    // 3 an image of -1. Index 9 lies past the end.
    const json Document = {{"meshes", {{{"primitives", Case.Primitives}}}},
                           {"materials",
                            {{{"extras", {{"korvix_triplanar", Good}}}},
                             json::object(),
                             {{"extras", {{"korvix_triplanar", {{"relief_mm", 0}, {"height_image", 0}}}}}},
                             {{"extras", {{"korvix_triplanar", {{"relief_mm", 10}, {"height_image", -1}}}}}}}}};
    const std::optional<FReliefMaterial> Found = FindReliefMaterial(Document, 0);
    ASSERT_EQ(Found.has_value(), Case.Height.has_value()) << Case.Case;
    if (Found) {
      EXPECT_FLOAT_EQ(Found->HeightCm, *Case.Height) << Case.Case;
      // The document has no images at all, so the index is only passed on here; whether that image
      // exists is decided later.
      EXPECT_EQ(Found->HeightImage, 2) << Case.Case;
    }
  }
  EXPECT_FALSE(FindReliefMaterial({{"meshes", json::array()}, {"materials", json::array()}}, 0));
}

TEST(TerrainReliefTest, TheTopFaceIsCollectedInTheWorld) {
  FTerrainWorld W;
  ASSERT_TRUE(W.Load(TerrainModel(nullptr)));
  UStaticMeshComponent* Ground = W.Ground();
  ASSERT_NE(Ground, nullptr);
  // Moved after loading, so the expected 70 cm, 50 plus the slab's 20, comes out only if the
  // part's present transform is used.
  Ground->SetWorldLocation({1000, 0, 50});
  const std::optional<FReliefTriangles> Top = CollectTerrainTriangles(*Ground);
  ASSERT_TRUE(Top);
  // Two triangles over four corners, all at the top, 20 cm up and moved with the part.
  EXPECT_EQ(Top->Indices.size(), 6u);
  ASSERT_EQ(Top->Positions.size(), 4u);
  ASSERT_EQ(Top->UVs.size(), 4u);
  for (std::size_t I = 0; I < 4; ++I) {
    EXPECT_NEAR(Top->Positions[I].Z, 70, 1e-3);
    // The depth along glTF z runs towards the world's -x, so 1.5 m reaches from 1000 down to 850.
    EXPECT_TRUE(Top->Positions[I].X > 1000 - 150 - 1e-3 && Top->Positions[I].X < 1000 + 1e-3);
    // The coordinates are the glTF plan in metres: u along the world's y, v against its x.
    EXPECT_NEAR(Top->UVs[I].X, Top->Positions[I].Y / 100, 1e-4);
    EXPECT_NEAR(Top->UVs[I].Y, (1000 - Top->Positions[I].X) / 100, 1e-4);
  }
}

TEST(TerrainReliefTest, AQualifyingTerrainGetsItsSurfaceAboveTheFlatPartWhichStopsCastingShadows) {
  FTerrainWorld W;
  ASSERT_TRUE(W.Load(TerrainModel({{"relief_mm", 50}, {"height_image", 0}})));
  ASSERT_TRUE(W.Pump([&] { return W.Relief() != nullptr; }, 30.0));
  UProceduralMeshComponent* Relief = W.Relief();
  UStaticMeshComponent* Ground = W.Ground();
  EXPECT_FALSE(Ground->CastShadow);
  // Collision stays with the flat part, so whatever lands on the terrain meets that face, up to 5
  // cm below the surface that is seen.
  EXPECT_TRUE(Ground->IsCollisionEnabled());
  EXPECT_FALSE(Relief->IsCollisionEnabled());
  EXPECT_EQ(Relief->GetCollisionData(), nullptr);
  // 2 x 1.5 m in sections of about a metre, each with the terrain's material.
  ASSERT_GE(Relief->GetNumSections(), 4);
  double Low = 1e9, High = -1e9, Area = 0;
  for (int32_t S = 0; S < Relief->GetNumSections(); ++S) {
    EXPECT_EQ(Relief->GetMaterial(S), Ground->GetMaterial(0));
    const FProcMeshSection& Section = *Relief->GetProcMeshSection(S);
    for (const FVector& V : Section.Vertices) {
      Low = std::min(Low, V.Z);
      High = std::max(High, V.Z);
    }
    // Written as T + 2 < size because the size is unsigned: size - 2 would wrap round to a huge
    // number for an empty section.
    for (std::size_t T = 0; T + 2 < Section.Triangles.size(); T += 3) {
      const FVector A = Section.Vertices[Section.Triangles[T]], B = Section.Vertices[Section.Triangles[T + 1]], C = Section.Vertices[Section.Triangles[T + 2]];
      // The area as seen from above, with the heights left out, so slopes add nothing. The sum
      // must be 200 x 150 = 30000 square cm: a gap would make it smaller and an overlap larger.
      Area += 0.5 * std::abs((B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X));
    }
  }
  // The top face at 20 cm, lifted between 1 % and all of the 5 cm relief; the face covered.
  EXPECT_GE(Low, 20.05 - 1e-4);
  // The lowest and the highest point must both come close to their limits, 20 + 0.05 and 20 + 5,
  // which shows that the black and the white row both have their effect.
  EXPECT_LT(Low, 20.2);
  EXPECT_LE(High, 25.0 + 1e-4);
  EXPECT_GT(High, 24.8);
  EXPECT_NEAR(Area, 200.0 * 150.0, 1.0);
}

TEST(TerrainReliefTest, TerrainsThatDoNotQualifyOrGoAwayGetNoSurface) {
  const struct {
    const char* Case;
    json Triplanar;
    float Width;
  } Cases[] = {
      {"no relief asked", nullptr, 2},
      {"an image that does not exist", {{"relief_mm", 50}, {"height_image", 5}}, 2},
      {"a face too large: 100 m square", {{"relief_mm", 50}, {"height_image", 0}}, 100},
  };
  for (const auto& Case : Cases) {
    FTerrainWorld W;
    ASSERT_TRUE(W.Load(TerrainModel(Case.Triplanar, Case.Width, Case.Width == 100 ? 100 : 1.5f))) << Case.Case;
    // Without this wait a missing surface could simply mean that it was too early to look. The
    // pump after it runs its full 0.1 seconds, as its condition is never true, so that a finished
    // result could still be placed.
    FLumivaleSceneTasks::WaitForSceneTasks(30.0);
    W.Pump([] { return false; }, 0.1);
    EXPECT_EQ(W.Relief(), nullptr) << Case.Case;
    EXPECT_TRUE(W.Ground()->CastShadow) << Case.Case;
  }
  // A model cleared while its relief builds never gets it, and nothing breaks.
  FTerrainWorld W;
  // 36 square metres instead of 3 gives the tasks more to do, and the scene is cleared straight
  // after the load, with no pump between.
  ASSERT_TRUE(W.Load(TerrainModel({{"relief_mm", 50}, {"height_image", 0}}, 6, 6)));
  W.Scene->ClearScene();
  EXPECT_TRUE(FLumivaleSceneTasks::WaitForSceneTasks(30.0));
  // Gives a late result its chance to be placed in the cleared scene, which must stay empty.
  W.Pump([] { return false; }, 0.1);
  EXPECT_EQ(W.NumPlacedSceneActors(), 0);
}
