// What each quality setting changes in the picture the renderer draws.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "Console/ConsoleVariables.h"
#include "RenderScene.h"
#include "Render/SceneViewport.h"
#include "Scene/Texture2D.h"

namespace {

using namespace RenderTest;

// The size of the shared target; Centre and the bound on changed pixels are worked out from it.
constexpr int32_t Width = 320, Height = 180;

// Members are destroyed in reverse order, so Target and State go before Gpu, whose renderer and
// context they were used with. State is kept from one Draw to the next, so a test's later pictures
// start from what its earlier ones left there.
struct FQualityScene {
  FHeadless Gpu;
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  FSceneView View;
  FSceneViewState State;
  std::unique_ptr<FRenderTarget> Target;
  FQualityScene() {
    View.ViewLocation = {-200, 0, 0};
    View.FieldOfViewDegrees = 90;
    // Without a context Target stays null. Ready() then returns false and the test stops at its
    // ASSERT before anything is drawn.
    if (Gpu.Context) Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  }
  bool Ready() const { return Gpu.Context && Gpu.Renderer->IsReady() && Target; }
  // Sets the quality before rendering, so GetLastFrameStats() afterwards describes this very
  // picture. A null Into means the scene's own Target; with another target the pixels come back in
  // that target's size.
  std::vector<FColor> Draw(const FRenderQuality& Quality, FRenderTarget* Into = nullptr) {
    Gpu.Renderer->SetQuality(Quality);
    Gpu.Renderer->Render(*World, View, State, Into ? *Into : *Target, 0);
    return (Into ? *Into : *Target).ReadPixels();
  }
  // Holds only for pictures of Width by Height, as it indexes row 90, column 160.
  FColor Centre(const std::vector<FColor>& Pixels) const { return PixelAt(Pixels, Width, {Width / 2.0, Height / 2.0}); }
};

TEST(RenderQualityTest, ShadowMapSizeAndReachFollowTheSettingWithTwiceTheTexelsForLargePictures) {
  FQualityScene S;
  ASSERT_TRUE(S.Ready());
  SpawnMesh(*S.World, MakeBoxData({-50, -50, 0}, {50, 50, 100}), MakeColourMaterial({0.6f, 0.6f, 0.6f, 1}), {600, 0, -100});
  SpawnMesh(*S.World, MakeBoxData({-2000, -2000, -10}, {2000, 2000, 0}), MakeColourMaterial({0.6f, 0.6f, 0.6f, 1}), {600, 0, -100});
  SpawnSun(*S.World, FRotator(-50, 20, 0));
  auto Large = FRenderTarget::Create(2400, 1350, ERenderTargetFormat::Color8, false);
  ASSERT_TRUE(Large);
  // A small picture uses the setting as it is. The large one doubles 512 to 1024, while 4096 stays
  // 4096 instead of becoming 8192.
  struct Case {
    int32_t Setting;
    bool bLarge;
    int32_t Used;
  } Cases[] = {{512, false, 512}, {2048, false, 2048}, {512, true, 1024}, {4096, true, 4096}};
  for (const Case& C : Cases) {
    FRenderQuality Quality;
    Quality.ShadowMapSize = C.Setting;
    S.Draw(Quality, C.bLarge ? Large.get() : nullptr);
    EXPECT_EQ(S.Gpu.Renderer->GetLastFrameStats().ShadowMapSize, C.Used) << C.Setting << (C.bLarge ? " large" : "");
  }
}

// The pixels that differ between two pictures of the same size.
int32_t Differing(const std::vector<FColor>& A, const std::vector<FColor>& B) {
  // A pixel counts when its red, green and blue differences add up to more than 6: 2 + 2 + 2 still
  // passes as equal, 3 + 2 + 2 does not. Alpha is not compared, and pixels beyond the shorter
  // picture are ignored.
  int32_t Count = 0;
  for (size_t I = 0; I < A.size() && I < B.size(); ++I)
    if (std::abs(A[I].R - B[I].R) + std::abs(A[I].G - B[I].G) + std::abs(A[I].B - B[I].B) > 6) ++Count;
  return Count;
}

TEST(RenderQualityTest, SamplesSmoothTheEdgesOfTheScene) {
  FQualityScene S;
  ASSERT_TRUE(S.Ready());
  UStaticMeshComponent* Box = SpawnMesh(*S.World, MakeBoxData({-60, -60, -60}, {60, 60, 60}), MakeColourMaterial({1, 0.02f, 0.02f, 1}), {500, 0, 0});
  Box->SetWorldRotation(FRotator(0, 0, 30));  // slanted edges on screen
  SpawnSun(*S.World, FRotator(-40, 180, 0));
  // One keeps the default quality, which this test expects to mean a single sample.
  FRenderQuality One, Four;
  Four.MsaaSamples = 4;
  const std::vector<FColor> Plain = S.Draw(One);
  EXPECT_EQ(S.Gpu.Renderer->GetLastFrameStats().Samples, 1);
  // Drawing again with the same State must change nothing, otherwise the count below could come
  // from the repeat and not from the samples.
  EXPECT_EQ(Differing(Plain, S.Draw(One)), 0) << "the same frame twice";
  const std::vector<FColor> Smoothed = S.Draw(Four);
  EXPECT_EQ(S.Gpu.Renderer->GetLastFrameStats().Samples, 4);
  // Only the pixels on the box's outline change: blended between box and sky.
  const int32_t Changed = Differing(Plain, Smoothed);
  EXPECT_GT(Changed, 30);
  // At most a tenth of the picture, 5760 of 57600 pixels, so a change across whole faces or the
  // sky fails.
  EXPECT_LT(Changed, Width * Height / 10);
}

TEST(RenderQualityTest, TheViewDistanceScalesEveryDrawDistance) {
  FQualityScene S;
  ASSERT_TRUE(S.Ready());
  UStaticMeshComponent* Far = SpawnMesh(*S.World, MakeBoxData({-50, -50, -50}, {50, 50, 50}), MakeColourMaterial({1, 0.02f, 0.02f, 1}), {1500, 0, 0});
  SpawnSun(*S.World, FRotator(-40, 180, 0));
  Far->MaxDrawDistance = 1200;  // the box's near side is about 1600 cm from the eye
  FRenderQuality Near, Wide;
  // The limit of 1200 cm becomes 600 with 0.5, short of the box, and 2400 with 2.0, well beyond
  // it.
  Near.ViewDistanceScale = 0.5f;
  Wide.ViewDistanceScale = 2.0f;
  const FColor Left = S.Centre(S.Draw(Near));
  // The box is the only mesh in the world, so the count is exactly 1 here and 0 for the wide
  // setting.
  EXPECT_EQ(S.Gpu.Renderer->GetLastFrameStats().LeftOutByDistance, 1);
  EXPECT_LT(Left.R, Left.B) << "sky where the box would be";
  const FColor Drawn = S.Centre(S.Draw(Wide));
  EXPECT_EQ(S.Gpu.Renderer->GetLastFrameStats().LeftOutByDistance, 0);
  EXPECT_GT(Drawn.R, Drawn.B + 40);
}

TEST(RenderQualityTest, WithoutGradingOnlyTheToneCurveShapesThePicture) {
  FQualityScene S;
  ASSERT_TRUE(S.Ready());
  SpawnMesh(*S.World, MakeBoxData({-100, -100, -100}, {100, 100, 100}), MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}), {400, 0, 0});
  SpawnSun(*S.World, FRotator(-40, 180, 0));
  S.View.PostProcess.ColorSaturation = {0, 0, 0, 1};  // grading would take every colour out
  // Graded relies on colour grading being on by default; the two qualities differ in that flag
  // alone.
  FRenderQuality Graded, Plain;
  Plain.bColourGrading = false;
  const FColor Grey = S.Centre(S.Draw(Graded));
  EXPECT_NEAR(Grey.R, Grey.G, 3);
  const FColor Red = S.Centre(S.Draw(Plain));
  EXPECT_GT(Red.R, Red.G + 40);
}

// A texture whose finest level is red and every coarser level blue.
std::shared_ptr<UTexture2D> TwoColourMips() {
  // The zeroed pixels only give the texture its first level; the loop replaces them.
  auto Texture = UTexture2D::CreateTransient(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0));
  // Runs through sizes 8, 4, 2 and 1 as levels 0 to 3, a full chain down to one texel.
  for (int32_t Size = 8, Level = 0; Size >= 1; Size /= 2, ++Level) {
    FTexture2DMipMap Mip{Size, Size, {}};
    for (int32_t I = 0; I < Size * Size; ++I) {
      const uint8_t Pixel[4] = {static_cast<uint8_t>(Level == 0 ? 0 : 255), 0, static_cast<uint8_t>(Level == 0 ? 255 : 0), 255};  // BGRA
      Mip.Pixels.insert(Mip.Pixels.end(), Pixel, Pixel + 4);
    }
    // Level 0 already exists and is overwritten; pushing it as well would shift every blue level
    // down by one.
    if (Level == 0) Texture->Mips[0] = Mip;
    else Texture->Mips.push_back(Mip);
  }
  return Texture;
}

TEST(RenderQualityTest, TheTextureSettingLeavesOutTheFinestLevels) {
  FQualityScene S;
  ASSERT_TRUE(S.Ready());
  auto Material = MakeColourMaterial({1, 1, 1, 1});
  Material->SetTextureParameterValue(MaterialParameterNames::BaseColorTexture, TwoColourMips());
  // Close up, the texture is magnified: the finest level it has is what shows.
  SpawnMesh(*S.World, MakeQuadData(400, false), Material, {100, 0, 0});
  SpawnSun(*S.World, FRotator(-30, 180, 0));
  FRenderQuality Full, Reduced;
  // Leaving out one level drops the red 8 x 8 one, so the blue 4 x 4 level becomes the finest.
  Reduced.TextureMipBias = 1;
  // The quad is 300 cm from the eye, where the view is 600 cm wide. Its 400 cm cover about 213 of
  // the 320 pixels, some 27 for each of the 8 texels, so no coarser level is chosen for distance.
  const FColor Fine = S.Centre(S.Draw(Full));
  EXPECT_GT(Fine.R, Fine.B + 40);
  const FColor Coarse = S.Centre(S.Draw(Reduced));
  EXPECT_GT(Coarse.B, Coarse.R + 40);
}

TEST(RenderQualityTest, TheViewportDrawsTheSceneAtTheScreenPercentageAndScalesItUp) {
  ERenderContextError Error = ERenderContextError::None;
  auto Viewport = FSceneViewport::Create(FRenderContext::CreateHeadless(Error), {1280, 720});
  ASSERT_TRUE(Viewport) << LexToString(Error);
  auto World = NewObject<UWorld>(nullptr);
  SpawnMesh(*World, MakeBoxData({-100, -100, -100}, {100, 100, 100}), MakeColourMaterial({0.8f, 0.05f, 0.05f, 1}), {400, 0, 0});
  SpawnSun(*World, FRotator(-40, 180, 0));
  Viewport->SetWorld(World.get());
  Viewport->SetViewSource([](FSceneView& View) {
    View.ViewLocation = {-200, 0, 0};
    return true;
  });
  // Drawn once before the setting changes, to show that the scene starts at the full window size.
  Viewport->Draw(1 / 60.0f);
  EXPECT_EQ(Viewport->GetSceneDrawSize(), (FIntPoint{1280, 720}));
  // The setting is the whole process's: the tests after this one draw at the full size again.
  struct FResetSettings {
    // A destructor does this because a failing ASSERT returns from the test early, and the reset
    // must still happen.
    ~FResetSettings() { FConsoleVariables::Get().ResetAll(); }
  } ResetSettings;
  ASSERT_TRUE(FConsoleVariables::Get().Set("r.ScreenPercentage", "50"));
  Viewport->Draw(1 / 60.0f);
  // The percentage applies to each side, so 50 draws a quarter of the pixels.
  EXPECT_EQ(Viewport->GetSceneDrawSize(), (FIntPoint{640, 360}));
  // The target keeps the window's size. This has to hold before the reads below, which index rows
  // of 1280 pixels.
  ASSERT_EQ(Viewport->GetSceneTarget()->GetSize(), (FIntPoint{1280, 720}));
  const std::vector<FColor> Pixels = Viewport->GetSceneTarget()->ReadPixels();
  // A 640 x 360 picture left unscaled in the top left corner would end just short of this pixel.
  const FColor Centre = PixelAt(Pixels, 1280, {640, 360});
  EXPECT_GT(Centre.R, Centre.B + 40) << "the box still fills the middle of the whole picture";
  EXPECT_LT(PixelAt(Pixels, 1280, {20, 20}).R, PixelAt(Pixels, 1280, {20, 20}).B) << "sky in the corner";
}

}  // namespace
