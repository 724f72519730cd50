// The camera fade over the view.
#include <gtest/gtest.h>

#include "Render/SceneViewport.h"
#include "RenderScene.h"

using namespace RenderTest;

namespace {

// Members are destroyed in reverse order, so the viewport goes before the world it shows.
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

TEST(CameraFadeTest, AFadeLaysItsColourOverTheViewByItsAmount) {
  FRedWall Scene;
  ASSERT_TRUE(Scene.Viewport);
  float Amount = 0;
  // Amount is captured by reference, so each later draw uses the value CentreAt has just set.
  Scene.Viewport->SetViewSource([&](FSceneView& View) {
    View.FadeAmount = Amount;
    View.FadeColor = FLinearColor(0, 0, 0, 1);
    return true;
  });
  std::vector<FColor> Shot;
  Scene.Viewport->OnScreenshotCaptured.Add([&](int32_t, int32_t, const std::vector<FColor>& Pixels) { Shot = Pixels; });
  const auto CentreAt = [&](float InAmount) {
    Amount = InAmount;
    Scene.Viewport->RequestScreenshot(false);
    Scene.Viewport->Draw(0.016f);
    // Row 18, column 32 is the centre of the 64 x 36 view, index 1184. If no screenshot has
    // arrived, at() throws instead of reading past the end.
    return Shot.at(18 * 64 + 32);
  };
  const FColor Clear = CentreAt(0), Half = CentreAt(0.5f), Black = CentreAt(1);
  // The unfaded wall must be clearly red, or the half-faded value would have no room between it
  // and 0.
  EXPECT_GT(Clear.R, 40);
  EXPECT_LT(Half.R, Clear.R);
  EXPECT_GT(Half.R, 0);
  EXPECT_EQ(Black, FColor(0, 0, 0, 255));
}

}  // namespace
