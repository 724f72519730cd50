#include <gtest/gtest.h>

#include "RenderScene.h"
#include "Scene/PostProcessComponent.h"
#include "Scene/Texture2D.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 128, Height = 72;

// A sunlit white wall on the left half of the view and a dark one on the right.
struct FTwoWalls {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  FSceneView View;
  UPostProcessComponent* Post = nullptr;
  FTwoWalls() {
    SpawnMesh(*World, MakeBoxData({500, -600, -400}, {520, 0, 400}), MakeColourMaterial({0.9f, 0.9f, 0.9f, 1}));
    SpawnMesh(*World, MakeBoxData({500, 0, -400}, {520, 600, 400}), MakeColourMaterial({0.02f, 0.02f, 0.02f, 1}));
    SpawnSun(*World, FRotator(-30, 0, 0), 20000.0f);  // onto the walls' faces
    View.FieldOfViewDegrees = 90;
    AActor* Volume = World->SpawnActor<AActor>();
    Post = Volume->CreateComponent<UPostProcessComponent>("Post");
  }
  std::vector<FColor> Render(FHeadless& Gpu, FSceneViewState* Keep = nullptr) {
    auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    FSceneViewState Fresh;
    Gpu.Renderer->Render(*World, View, Keep ? *Keep : Fresh, *Target, 0);
    return Target->ReadPixels();
  }
};

FColor Left(const std::vector<FColor>& P) { return P[static_cast<size_t>(Height / 2) * Width + Width / 4]; }
FColor Right(const std::vector<FColor>& P) { return P[static_cast<size_t>(Height / 2) * Width + 3 * Width / 4]; }

// A mask that meters only one half of the picture.
std::shared_ptr<UTexture2D> HalfMask(bool bLeft) {
  std::vector<uint8_t> Pixels(64 * 64 * 4, 255);
  for (int Row = 0; Row < 64; ++Row)
    for (int Column = 0; Column < 64; ++Column) {
      const uint8_t Value = (Column < 32) == bLeft ? 255 : 0;
      uint8_t* P = &Pixels[(Row * 64 + Column) * 4];
      P[0] = P[1] = P[2] = Value;
    }
  auto Mask = UTexture2D::CreateTransient(64, 64, std::move(Pixels));
  Mask->SRGB = false;
  return Mask;
}

TEST(PostProcessRenderTest, OnlyOverriddenValuesReplaceTheViewsAndTheMeterMaskChoosesWhatIsMetered) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  FTwoWalls Scene;
  FSceneViewState State;
  Scene.Render(Gpu, &State);
  const float Free = State.GetExposureEv100();

  // A value without its flag changes nothing; with it, it wins over the view's.
  Scene.Post->Settings.AutoExposureMaxBrightness = 3;
  State.Reset();
  Scene.Render(Gpu, &State);
  EXPECT_FLOAT_EQ(State.GetExposureEv100(), Free);
  Scene.Post->Settings.bOverride_AutoExposureMaxBrightness = true;
  State.Reset();
  Scene.Render(Gpu, &State);
  EXPECT_FLOAT_EQ(State.GetExposureEv100(), 3.0f);
  Scene.Post->Settings.bOverride_AutoExposureMaxBrightness = false;

  // Metering the white wall exposes for it (a darker picture) more than metering the dark one.
  Scene.Post->Settings.bOverride_AutoExposureMeterMask = true;
  Scene.Post->Settings.AutoExposureMeterMask = HalfMask(true);
  State.Reset();
  const std::vector<FColor> ForWhite = Scene.Render(Gpu, &State);
  const float WhiteEv = State.GetExposureEv100();
  Scene.Post->Settings.AutoExposureMeterMask = HalfMask(false);
  State.Reset();
  const std::vector<FColor> ForDark = Scene.Render(Gpu, &State);
  EXPECT_GT(WhiteEv, State.GetExposureEv100() + 2);
  EXPECT_LT(Brightness(Left(ForWhite)), 250);
  EXPECT_GT(Brightness(Right(ForDark)), Brightness(Right(ForWhite)) + 20);

  // A disabled component counts for nothing.
  Scene.Post->bEnabled = false;
  State.Reset();
  Scene.Render(Gpu, &State);
  EXPECT_FLOAT_EQ(State.GetExposureEv100(), Free);
}

TEST(PostProcessRenderTest, GradingChangesThePictureAsItsValuesSay) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady());
  FTwoWalls Scene;
  Scene.Post->Settings.bOverride_AutoExposureMinBrightness = Scene.Post->Settings.bOverride_AutoExposureMaxBrightness = true;
  Scene.Post->Settings.AutoExposureMinBrightness = Scene.Post->Settings.AutoExposureMaxBrightness = 14;  // one exposure for all
  const std::vector<FColor> Plain = Scene.Render(Gpu);
  const FColor Wall = Left(Plain);

  // A 6500 K white balance is the identity.
  Scene.Post->Settings.bOverride_WhiteTemp = true;
  Scene.Post->Settings.WhiteTemp = 6500;
  EXPECT_EQ(Scene.Render(Gpu), Plain);
  // Light of 3200 K counts as white: the daylight picture turns blue; of 10000 K: orange.
  Scene.Post->Settings.WhiteTemp = 3200;
  const FColor Cool = Left(Scene.Render(Gpu));
  EXPECT_GT(Cool.B - Cool.R, Wall.B - Wall.R + 30) << int(Cool.R) << "," << int(Cool.G) << "," << int(Cool.B);
  Scene.Post->Settings.WhiteTemp = 10000;
  const FColor Warm = Left(Scene.Render(Gpu));
  EXPECT_GT(Warm.R - Warm.B, Wall.R - Wall.B + 15) << int(Warm.R) << "," << int(Warm.G) << "," << int(Warm.B);
  Scene.Post->Settings.bOverride_WhiteTemp = false;

  // Saturation 0 leaves grey; the vignette darkens the corners; bloom brightens the dark wall
  // next to the white one.
  Scene.Post->Settings.bOverride_WhiteTemp = true;
  Scene.Post->Settings.WhiteTemp = 3200;
  Scene.Post->Settings.bOverride_ColorSaturation = true;
  Scene.Post->Settings.ColorSaturation = {1, 1, 1, 0};
  const FColor Grey = Left(Scene.Render(Gpu));
  EXPECT_NEAR(Grey.R, Grey.B, 2);
  Scene.Post->Settings = FPostProcessSettings();
  Scene.Post->Settings.bOverride_AutoExposureMinBrightness = Scene.Post->Settings.bOverride_AutoExposureMaxBrightness = true;
  Scene.Post->Settings.AutoExposureMinBrightness = Scene.Post->Settings.AutoExposureMaxBrightness = 12;
  const std::vector<FColor> Bright = Scene.Render(Gpu);
  Scene.Post->Settings.bOverride_VignetteIntensity = true;
  Scene.Post->Settings.VignetteIntensity = 0.8f;
  const std::vector<FColor> Vignetted = Scene.Render(Gpu);
  EXPECT_LT(Brightness(Vignetted[2 * Width + 2]), Brightness(Bright[2 * Width + 2]) - 20);
  EXPECT_NEAR(Brightness(Vignetted[(Height / 2) * Width + Width / 2 - 8]), Brightness(Bright[(Height / 2) * Width + Width / 2 - 8]), 12);
  Scene.Post->Settings.VignetteIntensity = 0;
  Scene.Post->Settings.AutoExposureMinBrightness = Scene.Post->Settings.AutoExposureMaxBrightness = 9;  // the white wall overexposed
  const std::vector<FColor> Glaring = Scene.Render(Gpu);
  Scene.Post->Settings.bOverride_BloomIntensity = true;
  Scene.Post->Settings.BloomIntensity = 4;
  const std::vector<FColor> Bloomed = Scene.Render(Gpu);
  const size_t BesideTheWhite = static_cast<size_t>(Height / 2) * Width + Width / 2 + 3;
  EXPECT_GT(Brightness(Bloomed[BesideTheWhite]), Brightness(Glaring[BesideTheWhite]) + 10);
}

}  // namespace
