// Off-screen captures from a camera of their own, and the camera fade over the view.
#include <gtest/gtest.h>

#include "Render/SceneCapture.h"
#include "Render/SceneViewport.h"
#include "RenderScene.h"

using namespace RenderTest;

namespace {

// Viewport is declared after World, so it is destroyed first and never outlives the world whose
// raw pointer it was given. It may be null, which each test checks before using it.
struct FRedWall {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  UStaticMeshComponent* Wall = nullptr;
  std::unique_ptr<FSceneViewport> Viewport = FSceneViewport::CreateForWindowOrHeadless(nullptr, {64, 36});
  FRedWall() {
    SpawnSun(*World, FRotator(-30, 180, 0), 20000.0f);
    Wall = SpawnMesh(*World, MakeBoxData({500, -600, -400}, {520, 600, 400}), MakeColourMaterial({0.8f, 0.02f, 0.02f, 1}));
    if (Viewport) Viewport->SetWorld(World.get());
  }
};

TEST(SceneCaptureTest, ACaptureDrawsFromItsOwnPlaceAndLeavesOutItsHiddenParts) {
  FRedWall Scene;
  ASSERT_TRUE(Scene.Viewport);
  ASceneCapture2D* Camera = Scene.World->SpawnActor<ASceneCapture2D>();
  USceneCaptureComponent2D& Capture = Camera->GetCaptureComponent();
  EXPECT_FALSE(Capture.CaptureScene());  // no target yet
  Capture.TextureTarget = std::make_shared<UTextureRenderTarget2D>(224, 126);
  Capture.FOVAngle = 60;
  // Reads the middle pixel, row 63 and column 112 of 224 x 126, afresh on every call, so it shows
  // the latest capture.
  const auto Centre = [&] { return Capture.TextureTarget->Pixels[63 * 224 + 112]; };

  Camera->SetActorLocationAndRotation({0, 0, 0}, {0, 0, 0});  // facing the wall
  ASSERT_TRUE(Capture.CaptureScene());
  ASSERT_EQ(Capture.TextureTarget->Pixels.size(), 224u * 126u);
  // The floor of 1 keeps the test meaningful when blue is 0: red must then exceed 3, not just 0.
  EXPECT_GT(Centre().R, 3 * std::max<int>(Centre().B, 1));
  const uint64_t Revision = Capture.TextureTarget->Revision;

  Camera->SetActorLocationAndRotation({0, 0, 0}, {0, 180, 0});  // away from it: the sky
  ASSERT_TRUE(Capture.CaptureScene());
  EXPECT_GT(Centre().B, Centre().R);
  EXPECT_GT(Capture.TextureTarget->Revision, Revision);

  // Facing the wall again, so only the hidden list can explain the sky in the middle.
  Camera->SetActorLocationAndRotation({0, 0, 0}, {0, 0, 0});
  Capture.HiddenComponents = {Scene.Wall};
  ASSERT_TRUE(Capture.CaptureScene());
  EXPECT_GT(Centre().B, Centre().R);
}

TEST(SceneCaptureTest, AFadeLaysItsColourOverTheViewByItsAmount) {
  FRedWall Scene;
  ASSERT_TRUE(Scene.Viewport);
  float Amount = 0;
  // Amount is captured by reference, so each new value reaches the view at the next Draw.
  Scene.Viewport->SetViewSource([&](FSceneView& View) {
    View.FadeAmount = Amount;
    View.FadeColor = FLinearColor(0, 0, 0, 1);
    return true;
  });
  std::vector<FColor> Shot;
  Scene.Viewport->OnScreenshotCaptured.Add([&](int32_t, int32_t, const std::vector<FColor>& Pixels) { Shot = Pixels; });
  // The request must come before Draw, which has to deliver the picture before it returns, as Shot
  // is read straight away. Index 18 * 64 + 32 is the middle of 64 x 36.
  const auto CentreAt = [&](float InAmount) {
    Amount = InAmount;
    Scene.Viewport->RequestScreenshot(false);
    Scene.Viewport->Draw(0.016f);
    return Shot.at(18 * 64 + 32);
  };
  const FColor Clear = CentreAt(0), Half = CentreAt(0.5f), Black = CentreAt(1);
  EXPECT_GT(Clear.R, 40);
  EXPECT_LT(Half.R, Clear.R);
  EXPECT_GT(Half.R, 0);
  // A full fade leaves nothing of the wall, so the match is exact, alpha included.
  EXPECT_EQ(Black, FColor(0, 0, 0, 255));
}

}  // namespace
