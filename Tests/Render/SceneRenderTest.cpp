#include <gtest/gtest.h>

#include <cstdlib>

#include "Capture/PngWriter.h"
#include "RenderScene.h"
#include "RenderTestSupport.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 320, Height = 180;

// A red box standing on a grey ground, the sun low in the -x, seen from -y and a little above.
struct FSunlitBox {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  UStaticMeshComponent* Box = nullptr;
  UStaticMeshComponent* Ground = nullptr;
  FSceneView View;
  FSunlitBox() {
    Ground = SpawnMesh(*World, MakeBoxData({-2000, -2000, -10}, {2000, 2000, 0}), MakeColourMaterial({0.35f, 0.35f, 0.35f, 1}));
    Box = SpawnMesh(*World, MakeBoxData({-100, -100, 0}, {100, 100, 200}), MakeColourMaterial({0.7f, 0.12f, 0.1f, 1}));
    SpawnSun(*World, FRotator(-40, 0, 0));  // shining down towards +x
    View.ViewLocation = {150, -1000, 420};
    View.ViewRotation = FRotator(-20, 90, 0);
    View.FieldOfViewDegrees = 75;
  }
};

TEST(SceneRenderTest, DrawsTheModelWhereItsBoundsSaySkyAboveAndShadowsDarker) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  FSunlitBox Scene;
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  ASSERT_TRUE(Target);
  FSceneViewState State;
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  const std::vector<FColor> Pixels = Target->ReadPixels();
  ASSERT_EQ(Pixels.size(), static_cast<size_t>(Width * Height));
  if (const char* Out = std::getenv("LUMIVALE_RENDER_OUT")) {
    EXPECT_EQ(FPngWriter::WriteBgra(Out, Width, Height, Pixels), EPngError::None);
  }

  auto Project = [&](const FVector& Point) {
    FVector2D At;
    EXPECT_TRUE(ProjectWorldToPixel(Scene.View, Width, Height, Point, At));
    return At;
  };
  // The box's middle shows the box: red, whatever the light.
  const FColor BoxMiddle = PixelAt(Pixels, Width, Project({-100, 0, 100}));
  EXPECT_GT(BoxMiddle.R, BoxMiddle.G + 40) << int(BoxMiddle.R) << "," << int(BoxMiddle.G) << "," << int(BoxMiddle.B);
  // The sky above the horizon is blue and bright; the exposure keeps the picture from white and black.
  const FColor Sky = Pixels[static_cast<size_t>(3) * Width + Width / 2];
  EXPECT_GT(Sky.B, Sky.R + 20);
  EXPECT_GT(Brightness(Sky), 60);
  EXPECT_LT(Brightness(Sky), 250);
  // The sun shines from -x: the top is lit, the face towards the camera (-y) only by the sky, and
  // the ground behind the box (+x) lies in its shadow.
  const FColor Top = PixelAt(Pixels, Width, Project({0, 0, 200}));
  const FColor SkyLitFace = PixelAt(Pixels, Width, Project({0, -101, 100}));
  EXPECT_GT(Brightness(Top), 1.5 * Brightness(SkyLitFace)) << Brightness(Top) << " vs " << Brightness(SkyLitFace);
  const FColor LitGround = PixelAt(Pixels, Width, Project({-300, 0, 0}));
  const FColor ShadowGround = PixelAt(Pixels, Width, Project({250, 0, 0}));
  EXPECT_GT(Brightness(LitGround), 1.6 * Brightness(ShadowGround))
      << Brightness(LitGround) << " vs " << Brightness(ShadowGround);
  EXPECT_GT(Brightness(LitGround), 50);
  EXPECT_LT(Brightness(LitGround), 245);
  EXPECT_GT(Brightness(ShadowGround), 8);  // the sky still lights the shadow
}

TEST(SceneRenderTest, PartsLeftOutOfTheViewStillThrowTheirShadows) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  FSunlitBox Scene;
  Scene.View.HiddenComponents.insert(Scene.Box);
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  const std::vector<FColor> Pixels = Target->ReadPixels();
  auto Project = [&](const FVector& Point) {
    FVector2D At;
    EXPECT_TRUE(ProjectWorldToPixel(Scene.View, Width, Height, Point, At));
    return At;
  };
  // The box is gone from the picture: its front face shows what lies behind it, not red.
  const FColor Front = PixelAt(Pixels, Width, Project({0, -101, 100}));
  EXPECT_LT(Front.R, Front.G + 40) << int(Front.R) << "," << int(Front.G) << "," << int(Front.B);
  // Its shadow stays on the ground.
  const FColor LitGround = PixelAt(Pixels, Width, Project({-300, 0, 0}));
  const FColor ShadowGround = PixelAt(Pixels, Width, Project({250, 0, 0}));
  EXPECT_GT(Brightness(LitGround), 1.6 * Brightness(ShadowGround)) << Brightness(LitGround) << " vs " << Brightness(ShadowGround);
}

TEST(SceneRenderTest, TheWorldIsSeenWithYToTheRightAndHiddenPartsLeftOut) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  UStaticMeshComponent* Right = SpawnMesh(*World, MakeBoxData({-50, -50, -50}, {50, 50, 50}), MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}), {800, 300, 0});
  SpawnMesh(*World, MakeBoxData({-50, -50, -50}, {50, 50, 50}), MakeColourMaterial({0.05f, 0.6f, 0.05f, 1}), {800, -300, 0});
  SpawnSun(*World, FRotator(-60, 0, 0));
  FSceneView View;
  View.ViewLocation = {-200, 0, 0};
  View.FieldOfViewDegrees = 90;
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  std::vector<FColor> Pixels = Target->ReadPixels();
  // Looking along +x with z up, +y lies to the right.
  const FColor RightSide = Pixels[static_cast<size_t>(Height / 2) * Width + 208];
  const FColor LeftSide = Pixels[static_cast<size_t>(Height / 2) * Width + 112];
  EXPECT_GT(RightSide.R, RightSide.G + 40);
  EXPECT_GT(LeftSide.G, LeftSide.R + 40);

  View.HiddenComponents.insert(Right);
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  Pixels = Target->ReadPixels();
  const FColor Gone = Pixels[static_cast<size_t>(Height / 2) * Width + 208];
  EXPECT_LT(Gone.R, Gone.B) << "the hidden box shows sky instead";
  Right->SetVisibility(false);
  View.HiddenComponents.clear();
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  Pixels = Target->ReadPixels();
  EXPECT_LT(Pixels[static_cast<size_t>(Height / 2) * Width + 208].R, Pixels[static_cast<size_t>(Height / 2) * Width + 208].B);
}

}  // namespace

namespace {

TEST(SceneRenderTest, MaterialsDecideWhatCoversTheSky) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  FSceneView View;  // at the origin looking along +x at the quads, the sky behind them
  View.ViewRotation = FRotator(8, 0, 0);
  const FLinearColor Red{0.8f, 0.05f, 0.05f, 1};
  auto Masked = MakeColourMaterial({0.8f, 0.05f, 0.05f, 0.2f}, EBaseMaterialKind::TwoSidedMasked);  // alpha below the cut
  auto Glass = UMaterialInstanceDynamic::Create(std::make_shared<UMaterial>(EBlendMode::Translucent, true, true));
  Glass->SetVectorParameterValue(MaterialParameterNames::BaseColorFactor, Red);
  struct FCase {
    const char* Name;
    std::shared_ptr<UMaterialInterface> Material;
    bool bFacingCamera;
    bool bCoversSky;  // the quad's red shows instead of the sky
  };
  const FCase Cases[] = {
      {"opaque, facing", MakeColourMaterial(Red), true, true},
      {"opaque, seen from behind", MakeColourMaterial(Red), false, false},
      {"two-sided, seen from behind", MakeColourMaterial(Red, EBaseMaterialKind::TwoSided), false, true},
      {"masked below the cut", Masked, true, false},
      {"glass", Glass, true, false},
  };
  FSceneViewState State;
  auto Target = FRenderTarget::Create(64, 36, ERenderTargetFormat::Color8, false);
  std::vector<FColor> Sky;
  {
    auto Empty = NewObject<UWorld>(nullptr);
    SpawnSun(*Empty, FRotator(-40, 180, 0));
    Gpu.Renderer->Render(*Empty, View, State, *Target, 0);
    Sky = Target->ReadPixels();
  }
  for (const FCase& Case : Cases) {
    auto World = NewObject<UWorld>(nullptr);
    SpawnSun(*World, FRotator(-40, 180, 0));  // from +x, lighting the faces that look at the camera
    // The camera is at -x of the quad: a quad facing -x faces the camera.
    SpawnMesh(*World, MakeQuadData(400, !Case.bFacingCamera), Case.Material, {300, 0, 40});
    Gpu.Renderer->Render(*World, View, State, *Target, 0);
    const std::vector<FColor> Pixels = Target->ReadPixels();
    const FColor Middle = Pixels[18 * 64 + 32];
    if (Case.bCoversSky) {
      EXPECT_GT(Middle.R, Middle.B + 30) << Case.Name;
    } else {
      EXPECT_GT(Middle.B, Middle.R) << Case.Name << ": the sky shows";
    }
    if (std::string(Case.Name) == "glass") {
      EXPECT_NE(Middle, Sky[18 * 64 + 32]) << "glass is seen, faintly";
    }
  }
}

TEST(SceneRenderTest, ExposureAdaptsAtOnceThenAtItsSpeedWithinTheRange) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  FSunlitBox Scene;
  auto Target = FRenderTarget::Create(64, 36, ERenderTargetFormat::Color8, false);
  FSceneViewState State;
  EXPECT_FALSE(State.GetAverageLuminance());
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  ASSERT_TRUE(State.GetAverageLuminance());
  // A sunlit scene meters in thousands of cd/m2; the default range holds it at 15 at most.
  EXPECT_GT(*State.GetAverageLuminance(), 1000.0f);
  const float Settled = State.GetExposureEv100();
  EXPECT_LE(Settled, 15.0f);
  EXPECT_GT(Settled, 12.0f);

  // A narrow, darker range: the exposure walks there at its speed (6 EV a second), no jump.
  Scene.View.PostProcess.AutoExposureMinBrightness = 4;
  Scene.View.PostProcess.AutoExposureMaxBrightness = 5;
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0.1f);
  EXPECT_NEAR(State.GetExposureEv100(), std::max(5.0f, Settled - 0.6f), 1e-3);
  const double Before = Brightness(Target->ReadPixels()[18 * 64 + 10]);
  for (int Frame = 0; Frame < 40; ++Frame) Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0.1f);
  EXPECT_FLOAT_EQ(State.GetExposureEv100(), 5.0f);
  EXPECT_GT(Brightness(Target->ReadPixels()[18 * 64 + 10]), Before + 40);  // overexposed: brighter

  // Frames that only gather (the view hidden) still count for the eye: after 0.6 s of them and
  // one drawn frame it has walked 4.2 EV, not the 0.6 EV of that one frame.
  Scene.View.PostProcess.AutoExposureMinBrightness = 10;
  Scene.View.PostProcess.AutoExposureMaxBrightness = 11;
  for (int Frame = 0; Frame < 6; ++Frame) Gpu.Renderer->GatherAndUpload(*Scene.World, Scene.View, State, {64, 36}, 0.1f);
  EXPECT_FLOAT_EQ(State.GetExposureEv100(), 5.0f);
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0.1f);
  EXPECT_NEAR(State.GetExposureEv100(), 9.2f, 1e-3);
}

}  // namespace

namespace {

TEST(SceneRenderTest, EmptyMeshesAndActorsThatGoAwayLeaveOnlyTheSky) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  SpawnSun(*World, FRotator(-40, 0, 0));
  auto Empty = std::make_shared<FStaticMeshData>();
  Empty->Sections.push_back({0, 0, 0, 0, 0});
  UStaticMeshComponent* Nothing = SpawnMesh(*World, Empty, MakeColourMaterial({1, 0, 0, 1}));
  UStaticMeshComponent* Box = SpawnMesh(*World, MakeBoxData({-50, -50, -50}, {50, 50, 50}), MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}), {300, 0, 0});
  FSceneView View;
  View.ViewRotation = FRotator(5, 0, 0);  // at the box's upper half, the sky above the horizon
  FSceneViewState State;
  auto Target = FRenderTarget::Create(16, 16, ERenderTargetFormat::Color8, false);
  Gpu.Renderer->Render(*World, View, State, *Target, 0.016f);
  EXPECT_GT(Target->ReadPixels()[8 * 16 + 8].R, Target->ReadPixels()[8 * 16 + 8].B);  // the box
  // Past the renderer's cache clean-up, with the box gone after a while.
  for (int Frame = 0; Frame < 130; ++Frame) {
    if (Frame == 40) Box->GetOwner()->Destroy();
    if (Frame == 41) World->RemovePendingActors();
    Gpu.Renderer->Render(*World, View, State, *Target, 0.016f);
  }
  EXPECT_TRUE(Nothing->GetStaticMesh());
  const std::vector<FColor> Pixels = Target->ReadPixels();
  EXPECT_GT(Pixels[8 * 16 + 8].B, Pixels[8 * 16 + 8].R);  // only sky is left
}

}  // namespace

namespace {

TEST(SceneRenderTest, AnObjectOutOfSightStillCastsItsShadowIntoTheView) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  auto World = NewObject<UWorld>(nullptr);
  UStaticMeshComponent* Ground = SpawnMesh(*World, MakeBoxData({-3000, -3000, -10}, {3000, 3000, 0}), MakeColourMaterial({0.4f, 0.4f, 0.4f, 1}));
  Ground->CastShadow = false;
  SpawnMesh(*World, MakeBoxData({-650, -300, 0}, {-550, 300, 400}), MakeColourMaterial({0.4f, 0.4f, 0.4f, 1}));  // a wall behind
  SpawnSun(*World, FRotator(-25, 0, 0));  // low, from -x: the wall's shadow reaches far towards +x
  FSceneView View;
  View.ViewLocation = {300, 0, 400};
  View.ViewRotation = FRotator(-89.9, 0, 0);  // straight down; the wall is out of the picture
  FSceneViewState State;
  auto Target = FRenderTarget::Create(64, 64, ERenderTargetFormat::Color8, false);
  Gpu.Renderer->Render(*World, View, State, *Target, 0);
  const std::vector<FColor> Pixels = Target->ReadPixels();
  if (const char* Out = std::getenv("LUMIVALE_RENDER_OUT")) {
    EXPECT_EQ(FPngWriter::WriteBgra(Out, 64, 64, Pixels), EPngError::None);
  }
  FVector2D Shadowed, Lit, Wall;
  ASSERT_TRUE(ProjectWorldToPixel(View, 64, 64, {0, 0, 0}, Shadowed));
  ASSERT_TRUE(ProjectWorldToPixel(View, 64, 64, {550, 0, 0}, Lit));
  EXPECT_FALSE(ProjectWorldToPixel(View, 64, 64, {-600, 0, 200}, Wall) && Wall.X >= 0 && Wall.X < 64 && Wall.Y >= 0 && Wall.Y < 64);
  EXPECT_GT(Brightness(PixelAt(Pixels, 64, Lit)), 1.6 * Brightness(PixelAt(Pixels, 64, Shadowed)));
}

// A box of positions alone, and a material whose texture's sides are no powers of two: draw
// states no other part of these scenes has.
std::shared_ptr<FStaticMeshData> PlainBoxData() {
  std::shared_ptr<FStaticMeshData> Plain = MakeBoxData({300, -75, 0}, {450, 75, 150});
  Plain->Normals.clear();
  Plain->UVChannels.clear();
  return Plain;
}

// The sunlit scene drawn in a view that prepares new parts' first draws, at one exposure
// throughout, so pictures of different frames and renderers compare exactly.
struct FPreparedView {
  FHeadless Gpu;
  FSunlitBox Scene;
  std::unique_ptr<FRenderTarget> Target;
  FSceneViewState State;
  FPreparedView() {
    Scene.View.PostProcess.AutoExposureMinBrightness = Scene.View.PostProcess.AutoExposureMaxBrightness = 14;
    if (!Gpu.Context || !Gpu.Renderer->IsReady()) return;
    Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    Gpu.Renderer->SetPrepareFirstDraws(&State);
  }
};

std::shared_ptr<UMaterialInstanceDynamic> GreenOnThreeTexels() {
  auto Material = MakeColourMaterial({1, 1, 1, 1});
  Material->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture,
                                     UTexture2D::CreateTransient(3, 1, {20, 200, 30, 255, 20, 200, 30, 255, 20, 200, 30, 255}));
  return Material;
}

// A part taken out of the world leaves the GPU in the next frame, its mesh and texture with it:
// a closed model's memory must not stay while the next one loads. What lives on stays.
TEST(SceneRenderTest, WhatTheWorldLetsGoLeavesTheGpuInTheNextFrame) {
  FPreparedView Prepared;
  auto& [Gpu, Scene, Target, State] = Prepared;
  ASSERT_TRUE(Target) << (Gpu.Renderer ? Gpu.Renderer->GetError() : "no context");
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  const FSceneRenderer::FFrameStats Before = Gpu.Renderer->GetLastFrameStats();
  ASSERT_GT(Before.MeshesHeld, 0);

  UStaticMeshComponent* Part = SpawnMesh(*Scene.World, PlainBoxData(), GreenOnThreeTexels(), {0, 0, 250});
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  const FSceneRenderer::FFrameStats With = Gpu.Renderer->GetLastFrameStats();
  EXPECT_EQ(With.MeshesHeld, Before.MeshesHeld + 1);
  EXPECT_EQ(With.TexturesHeld, Before.TexturesHeld + 1);

  Part->GetOwner()->Destroy();
  Scene.World->RemovePendingActors();
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  const FSceneRenderer::FFrameStats After = Gpu.Renderer->GetLastFrameStats();
  EXPECT_EQ(After.MeshesHeld, Before.MeshesHeld);
  EXPECT_EQ(After.TexturesHeld, Before.TexturesHeld);
}

// A part whose draw states are new to the driver (here a mesh of positions alone with a texture
// whose sides are no powers of two) waits in a view drawn frame after frame: its mesh and then
// its texture arrive, one a frame, its first draw is prepared in the frame the texture came, and
// all that time the picture is exactly the one without it. Then it shows exactly as another
// renderer draws the same world in one go: preparing it changed nothing of its own draw. Any
// other view (a capture, even one drawn before) shows a new part at once.
TEST(SceneRenderTest, APartInNewDrawStatesIsPreparedUnseenThenDrawnAsAnotherRendererDrawsIt) {
  FPreparedView Prepared;
  auto& [Gpu, Scene, Target, State] = Prepared;
  ASSERT_TRUE(Target) << (Gpu.Renderer ? Gpu.Renderer->GetError() : "no context");
  FSceneViewState Capture;
  for (int Frame = 0; Frame < 2; ++Frame) Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  Gpu.Renderer->Render(*Scene.World, Scene.View, Capture, *Target, 0);
  const std::vector<FColor> Without = Target->ReadPixels();

  // Within the bounds of the casters already there, so the shadow map covers the same box.
  std::shared_ptr<FStaticMeshData> Plain = PlainBoxData();
  SpawnMesh(*Scene.World, Plain, GreenOnThreeTexels());
  Gpu.Renderer->SetUploadBudget(1);
  for (const char* Frame : {"mesh", "texture, first draw prepared"}) {
    Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
    EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 1) << Frame;
    EXPECT_TRUE(Target->ReadPixels() == Without) << Frame;
  }
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0);
  const std::vector<FColor> Shown = Target->ReadPixels();
  FVector2D At;
  ASSERT_TRUE(ProjectWorldToPixel(Scene.View, Width, Height, {375, -76, 75}, At));
  const FColor Part = PixelAt(Shown, Width, At);
  EXPECT_GT(Part.G, Part.R + 40) << int(Part.R) << "," << int(Part.G) << "," << int(Part.B);

  FSceneRenderer Other;
  FSceneViewState OtherState;
  for (int Frame = 0; Frame < 2; ++Frame) Other.Render(*Scene.World, Scene.View, OtherState, *Target, 0);
  EXPECT_EQ(Other.GetLastFrameStats().WaitingForUpload, 0);
  EXPECT_TRUE(Target->ReadPixels() == Shown);

  // Glass on the same mesh: new states again, drawn at once in the capture's picture.
  Gpu.Renderer->SetUploadBudget(FSceneRenderer::DefaultUploadBudgetBytes);
  auto Glass = UMaterialInstanceDynamic::Create(std::make_shared<UMaterial>(EBlendMode::Translucent, true, true));
  SpawnMesh(*Scene.World, Plain, Glass, {-500, 0, 0});
  Gpu.Renderer->Render(*Scene.World, Scene.View, Capture, *Target, 0);
  EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0);
}

// The box of the sunlit scene's place with no texture coordinates, or two of them in one mesh
// (twice the vertices).
std::shared_ptr<FStaticMeshData> BoxWithoutCoordinates(bool bTwice) {
  std::shared_ptr<FStaticMeshData> Data = MakeBoxData({300, -75, 0}, {450, 75, 150});
  if (bTwice) {
    const std::shared_ptr<FStaticMeshData> Second = MakeBoxData({300, 200, 0}, {450, 350, 150});
    const auto Offset = static_cast<uint32_t>(Data->Positions.size());
    std::vector<uint32_t> Indices;
    for (std::size_t I = 0; I < Data->Indices.Num(); ++I) Indices.push_back(Data->Indices.Get(I));
    for (std::size_t I = 0; I < Second->Indices.Num(); ++I) Indices.push_back(Offset + Second->Indices.Get(I));
    Data->Positions.insert(Data->Positions.end(), Second->Positions.begin(), Second->Positions.end());
    Data->Normals.insert(Data->Normals.end(), Second->Normals.begin(), Second->Normals.end());
    Data->Indices.Assign(Indices);
    Data->Sections = {{0, 0, static_cast<uint32_t>(Indices.size() / 3), 0, static_cast<uint32_t>(Data->Positions.size() - 1)}};
    Data->UpdateBounds();
  }
  Data->UVChannels.clear();
  return Data;
}

// A mesh without texture coordinates draws in the states a mesh with them built: in a view drawn
// frame after frame it shows in the frame it arrives, with nothing to prepare, and exactly as
// another renderer draws it, also when a longer one follows (the zero coordinates it reads grow,
// the first keeps its own). The texture's four texels differ, so coordinates other than zero
// would show.
TEST(SceneRenderTest, AMeshWithoutCoordinatesShowsAtOnceInTheStatesOfAMeshWithThem) {
  FPreparedView Prepared;
  auto& [Gpu, Scene, Target, State] = Prepared;
  ASSERT_TRUE(Target) << (Gpu.Renderer ? Gpu.Renderer->GetError() : "no context");
  auto FourTexels = MakeColourMaterial({1, 1, 1, 1});
  FourTexels->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture,
                                       UTexture2D::CreateTransient(2, 2, {200, 20, 20, 255, 20, 200, 20, 255, 20, 20, 200, 255, 200, 200, 20, 255}));
  SpawnMesh(*Scene.World, MakeBoxData({300, -75, 0}, {450, 75, 150}), FourTexels);
  for (int Frame = 0; Frame < 4; ++Frame) Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  ASSERT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0);

  const struct {
    const char* Name;
    bool bTwice;
    FVector Location;
  } Cases[] = {{"a box", false, {-600, 0, 0}}, {"two boxes in one mesh", true, {-450, 500, 0}}};
  for (const auto& Case : Cases) {
    SpawnMesh(*Scene.World, BoxWithoutCoordinates(Case.bTwice), FourTexels, Case.Location);
    Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
    EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0) << Case.Name;
  }
  const std::vector<FColor> Shown = Target->ReadPixels();
  FSceneRenderer Other;
  FSceneViewState OtherState;
  for (int Frame = 0; Frame < 2; ++Frame) Other.Render(*Scene.World, Scene.View, OtherState, *Target, 0);
  EXPECT_TRUE(Target->ReadPixels() == Shown);
  FVector2D At;
  ASSERT_TRUE(ProjectWorldToPixel(Scene.View, Width, Height, {-225, -76, 75}, At));
  const FColor Part = PixelAt(Shown, Width, At);
  EXPECT_GT(Brightness(Part), 20) << int(Part.R) << "," << int(Part.G) << "," << int(Part.B);
}

// Another view's picture that leaves a new part out of its lit pass (here a cut-away part, which
// only throws its shadow there) builds none of the part's lit shaders: the view drawn frame after
// frame still prepares its first draw before showing it.
TEST(SceneRenderTest, APartLeftOutOfAnotherPictureIsStillPreparedBeforeItShows) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  FSunlitBox Scene;
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  ASSERT_TRUE(Target);
  FSceneViewState State, Capture;
  Gpu.Renderer->SetPrepareFirstDraws(&State);
  for (int Frame = 0; Frame < 2; ++Frame) Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);

  UStaticMeshComponent* Part = SpawnMesh(*Scene.World, PlainBoxData(), GreenOnThreeTexels());
  FSceneView CutAway = Scene.View;
  CutAway.HiddenComponents.insert(Part);
  Gpu.Renderer->Render(*Scene.World, CutAway, Capture, *Target, 0);
  EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0);

  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 1) << "its first lit draw is prepared first";
  Gpu.Renderer->Render(*Scene.World, Scene.View, State, *Target, 0);
  EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 0);
}

// Four red-textured boxes appear at once. With a budget of one piece a frame they arrive over
// several frames, each box only once its mesh and its texture are both there: a box is sky or
// red in every frame, never drawn in its white base colour. The default budget takes a small
// model in one frame.
TEST(SceneRenderTest, ANewModelReachesTheGpuOverFramesAndNoPartShowsWithoutItsTexture) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  ASSERT_TRUE(Target);
  FSceneView View;
  View.ViewLocation = {0, -1500, 100};
  View.ViewRotation = FRotator(0, 90, 0);
  View.FieldOfViewDegrees = 75;
  auto MakeWorld = [] {
    auto World = NewObject<UWorld>(nullptr);
    for (double X : {-600.0, -200.0, 200.0, 600.0}) {
      auto Material = MakeColourMaterial({1, 1, 1, 1});
      Material->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture, UTexture2D::CreateTransient(1, 1, {0, 0, 230, 255}));
      SpawnMesh(*World, MakeBoxData({X - 75, -75, 25}, {X + 75, 75, 175}), Material);
    }
    SpawnSun(*World, FRotator(-50, 60, 0));
    return World;
  };
  // How many boxes show red; a box in any other colour than red or sky fails.
  auto RedBoxes = [&](int Frame) {
    const std::vector<FColor> Pixels = Target->ReadPixels();
    int Red = 0;
    for (double X : {-600.0, -200.0, 200.0, 600.0}) {
      FVector2D At;
      EXPECT_TRUE(ProjectWorldToPixel(View, Width, Height, {X, -76, 100}, At));
      const FColor C = PixelAt(Pixels, Width, At);
      const bool bRed = C.R > C.G + 40 && C.R > C.B + 40, bSky = C.B > C.R;
      EXPECT_TRUE(bRed || bSky) << "frame " << Frame << " box " << X << ": " << int(C.R) << "," << int(C.G) << "," << int(C.B);
      Red += bRed;
    }
    return Red;
  };

  auto World = MakeWorld();
  Gpu.Renderer->SetUploadBudget(1);
  FSceneViewState State;
  int Red = 0, Frames = 0;
  while (Red < 4 && Frames < 20) {
    Gpu.Renderer->Render(*World, View, State, *Target, 1 / 60.0f);
    ++Frames;
    const int Now = RedBoxes(Frames);
    EXPECT_GE(Now, Red) << "a box that arrived stays";
    EXPECT_LE(Now, Frames / 2) << "one piece a frame, two pieces a box";
    Red = Now;
    EXPECT_EQ(Gpu.Renderer->GetLastFrameStats().WaitingForUpload, 4 - Red);
  }
  EXPECT_EQ(Red, 4);
  EXPECT_EQ(Frames, 8);

  auto Again = MakeWorld();
  Gpu.Renderer->SetUploadBudget(FSceneRenderer::DefaultUploadBudgetBytes);
  FSceneViewState Fresh;
  Gpu.Renderer->Render(*Again, View, Fresh, *Target, 1 / 60.0f);
  EXPECT_EQ(RedBoxes(1), 4);
}

}  // namespace
