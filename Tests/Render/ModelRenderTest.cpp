#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Capture/PngWriter.h"
#include "Gltf/glTFRuntimeAssetActorAsync.h"
#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "RenderScene.h"
#include "RenderTestSupport.h"
#include "TestGltf.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 480, Height = 270;
// The committed picture of this scene, beside the architecture notes. Found from the test's data
// folder (an absolute path), not from __FILE__, which the shared compiler cache makes relative.
const std::string ReferencePath = (std::filesystem::path(LUMIVALE_TEST_DATA_DIR) / "../../../docs/render-reference.png").lexically_normal().string();

// A small house as the maker's tools export it: a slab, four walls and a roof, with their extras.
std::vector<uint8_t> MakeHouseGlb() {
  FTestGltf Gltf;
  const int Wall = Gltf.AddMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.8, 0.7, 1.0}}, {"metallicFactor", 0.0}}}});
  const int Roof = Gltf.AddMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0.45, 0.12, 0.08, 1.0}}, {"metallicFactor", 0.0}}}});
  const int Slab = Gltf.AddMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.5, 0.5, 1.0}}, {"metallicFactor", 0.0}}}});
  const int WallBox = Gltf.AddBoxMesh(Wall), RoofBox = Gltf.AddBoxMesh(Roof), SlabBox = Gltf.AddBoxMesh(Slab);
  const int House = Gltf.AddNode({{"name", "House"}, {"extras", {{"korvix_room", {{"face", "outside"}, {"piece", "wall"}}}}}});
  // glTF metres, y up: the house is 6 m wide (x), 2.6 m high, 4 m deep (z).
  auto Box = [&](const char* Name, int Mesh, std::vector<double> Translation, std::vector<double> Scale, nlohmann::json Extras) {
    Gltf.AddNode({{"name", Name}, {"mesh", Mesh}, {"translation", Translation}, {"scale", Scale}, {"extras", Extras}}, House);
  };
  Box("Slab", SlabBox, {-3.2, -0.2, -2.2}, {6.4, 0.2, 4.4}, {{"korvix_type_id", 18}});
  Box("WallSouth", WallBox, {-3, 0, 1.8}, {6, 2.6, 0.2}, {{"korvix_type_id", 3}});
  Box("WallNorth", WallBox, {-3, 0, -2}, {6, 2.6, 0.2}, {{"korvix_type_id", 3}});
  Box("WallEast", WallBox, {2.8, 0, -1.8}, {0.2, 2.6, 3.6}, {{"korvix_type_id", 3}});
  Box("WallWest", WallBox, {-3, 0, -1.8}, {0.2, 2.6, 3.6}, {{"korvix_type_id", 3}});
  Box("Roof", RoofBox, {-3.3, 2.6, -2.3}, {6.6, 0.25, 4.6}, {{"korvix_type_id", 7}});
  return Gltf.Glb();
}

// Places a glTF file in the world through the kit and waits until its meshes have arrived.
AglTFRuntimeAssetActorAsync* PlaceModel(UWorld& World, std::vector<uint8_t> Bytes, const FVector& Location) {
  auto Parsed = FglTFRuntimeParser::FromData(std::move(Bytes), {});
  EXPECT_TRUE(Parsed.Parser);
  if (!Parsed.Parser) return nullptr;
  auto Asset = NewObject<UglTFRuntimeAsset>(nullptr);
  EXPECT_TRUE(Asset->SetParser(Parsed.Parser));
  auto* Actor = World.SpawnActor<AglTFRuntimeAssetActorAsync>(Location, FRotator(), Asset);
  EXPECT_TRUE(PumpUntil([Actor] { return !Actor->IsLoadingMeshes(); }, 60));
  return Actor;
}

FSceneView LookAt(const FBox& Bounds, const FVector& FromDirection, float Fov) {
  const double Radius = Bounds.GetExtent().Size();
  const double Distance = Radius / std::tan(DegreesToRadians(Fov * 0.5)) * 1.1;
  FSceneView View;
  View.FieldOfViewDegrees = Fov;
  View.ViewLocation = Bounds.GetCenter() + FromDirection.GetSafeNormal() * Distance;
  const FVector Towards = Bounds.GetCenter() - View.ViewLocation;
  View.ViewRotation = FRotator(RadiansToDegrees(std::atan2(Towards.Z, Towards.Size2D())), RadiansToDegrees(std::atan2(Towards.Y, Towards.X)), 0);
  return View;
}

TEST(ModelRenderTest, PlacedModelsShowWhereTheirBoundsSayAndMatchTheReference) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  World->BeginPlay();
  SpawnMesh(*World, MakeBoxData({-3000, -3000, -10}, {3000, 3000, 0}), MakeColourMaterial({0.3f, 0.32f, 0.28f, 1}));
  SpawnSun(*World, FRotator(-35, 50, 0));
  AglTFRuntimeAssetActorAsync* House = PlaceModel(*World, MakeHouseGlb(), {0, 0, 20});
  AglTFRuntimeAssetActorAsync* Box = PlaceModel(*World, ReadSampleModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), {0, -600, 75});
  ASSERT_TRUE(House && Box);
  Box->GetRootComponent()->SetRelativeScale3D({1.5, 1.5, 1.5});  // the sample box is 1 m; make it 1.5 m
  const FBox HouseBounds = House->GetComponentsBoundingBox();
  const FBox BoxBounds = Box->GetComponentsBoundingBox();
  ASSERT_TRUE(HouseBounds.bIsValid && BoxBounds.bIsValid);
  FBox Both = HouseBounds;
  Both += BoxBounds;
  const FSceneView View = LookAt(Both, {-1.0, -0.9, 0.3}, 60);

  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  const std::vector<FColor> Pixels = Target->ReadPixels();

  // Each model's middle shows the model, not the sky or the ground.
  for (const FBox& Bounds : {HouseBounds, BoxBounds}) {
    FVector2D At;
    ASSERT_TRUE(ProjectWorldToPixel(View, Width, Height, Bounds.GetCenter(), At));
    ASSERT_TRUE(At.X > 0 && At.X < Width && At.Y > 0 && At.Y < Height);
  }
  FVector2D HouseWall;
  ASSERT_TRUE(ProjectWorldToPixel(View, Width, Height, {HouseBounds.Min.X, HouseBounds.GetCenter().Y, HouseBounds.GetCenter().Z}, HouseWall));
  const FColor Wall = PixelAt(Pixels, Width, HouseWall + FVector2D(0, 2));
  EXPECT_GT(Wall.R, 60);
  EXPECT_NEAR(Wall.R, Wall.G, 40);  // the pale wall, not the blue sky nor the green ground
  // The sky fills the top.
  const FColor Sky = Pixels[static_cast<size_t>(2) * Width + 2];
  EXPECT_GT(Sky.B, Sky.R);

  if (const char* Out = std::getenv("LUMIVALE_RENDER_OUT")) {
    EXPECT_EQ(FPngWriter::WriteBgra(Out, Width, Height, Pixels), EPngError::None);
  }
  EXPECT_TRUE(MatchesReferencePicture(Pixels, Width, Height, ReferencePath));
}

// The texture a placed model's first part shows as its base colour.
std::shared_ptr<UTexture2D> BaseColourTextureOf(AActor& Model) {
  std::vector<UStaticMeshComponent*> Parts;
  Model.GetComponents(Parts);
  for (UStaticMeshComponent* Part : Parts)
    if (UStaticMesh* Mesh = Part->GetStaticMesh())
      if (auto Material = Mesh->GetMaterial(0))
        if (auto Texture = Material->GetTextureParameterValue(MaterialParameterNames::BaseColorTexture)) return Texture;
  return nullptr;
}

TEST(ModelRenderTest, AModelsPicturesLeaveMemoryOnceUploadedAndComeBackTheSameWhenARendererNeedsThem) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  auto Gpu = std::make_unique<FHeadless>();
  ASSERT_TRUE(Gpu->Context && Gpu->Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  World->BeginPlay();
  SpawnMesh(*World, MakeBoxData({-3000, -3000, -10}, {3000, 3000, 0}), MakeColourMaterial({0.3f, 0.32f, 0.28f, 1}));
  SpawnSun(*World, FRotator(-35, 50, 0));
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  FSceneView View;
  View.FieldOfViewDegrees = 60;
  View.ViewLocation = {-250, 0, 75};
  auto Draw = [&](int32_t MipBias) {
    FRenderQuality Quality;
    Quality.TextureMipBias = MipBias;
    Gpu->Renderer->SetQuality(Quality);
    Gpu->Renderer->Render(*World, View, State, *Target, 0);
    return Target->ReadPixels();
  };
  const std::vector<FColor> Empty = Draw(0);
  AglTFRuntimeAssetActorAsync* Box = PlaceModel(*World, ReadSampleModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), {0, 0, 75});
  ASSERT_TRUE(Box);
  const std::shared_ptr<UTexture2D> Texture = BaseColourTextureOf(*Box);
  ASSERT_TRUE(Texture && Texture->HasValidMips());
  const std::vector<FTexture2DMipMap> Built = Texture->Mips;

  const std::vector<FColor> Shown = Draw(0);
  ASSERT_NE(Shown, Empty) << "the box is in view";
  EXPECT_TRUE(Texture->ArePixelsReleased());
  ASSERT_EQ(Texture->Mips.size(), Built.size());
  EXPECT_EQ(Texture->GetSizeX(), Built[0].SizeX);
  // The GPU copy serves every later frame, and a stale one shows while a new detail level waits
  // for the pixels to be made again.
  EXPECT_EQ(Draw(0), Shown);
  EXPECT_EQ(Draw(1), Shown);
  ASSERT_TRUE(PumpUntil([&] { return Texture->HasValidMips(); }));
  for (std::size_t Level = 0; Level < Built.size(); ++Level) EXPECT_EQ(Texture->Mips[Level].Pixels, Built[Level].Pixels) << Level;
  (void)Draw(1);
  EXPECT_TRUE(Texture->ArePixelsReleased());

  // A new renderer (a new context) has nothing uploaded: the box waits for its pixels rather than
  // showing bare, then draws exactly as before.
  Target.reset();  // its GL names belong to the old context
  Gpu.reset();
  Gpu = std::make_unique<FHeadless>();
  ASSERT_TRUE(Gpu->Context && Gpu->Renderer->IsReady());
  Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  State = FSceneViewState();
  EXPECT_EQ(Draw(0), Empty);
  ASSERT_TRUE(PumpUntil([&] { return Texture->HasValidMips(); }));
  EXPECT_EQ(Draw(0), Shown);
  EXPECT_TRUE(Texture->ArePixelsReleased());
}

}  // namespace
