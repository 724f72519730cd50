#include <gtest/gtest.h>

#include "Render/SceneViewport.h"
#include "RenderScene.h"

using namespace RenderTest;

namespace {

TEST(SceneViewportTest, ScreenshotsComeWithOrWithoutTheInterfaceAndEveryFrameIsAnnounced) {
  auto World = NewObject<UWorld>(nullptr);
  SpawnSun(*World, FRotator(-40, 0, 0));
  auto Viewport = FSceneViewport::CreateForWindowOrHeadless(nullptr, {64, 36});  // no window: headless
  ASSERT_TRUE(Viewport);
  EXPECT_FALSE(Viewport->HasWindow());
  EXPECT_EQ(FSceneViewport::Get(), Viewport.get());
  Viewport->SetWorld(World.get());
  Viewport->SetViewSource([](FSceneView& View) {
    View.ViewRotation = FRotator(10, 0, 0);  // the sky
    return true;
  });
  // The interface: an opaque red band over the top half, transparent below (premultiplied BGRA).
  std::vector<uint8_t> Interface(64 * 36 * 4, 0);
  for (int Y = 0; Y < 18; ++Y)
    for (int X = 0; X < 64; ++X) {
      uint8_t* P = &Interface[(Y * 64 + X) * 4];
      P[2] = 255;
      P[3] = 255;
    }
  FInterfaceImage Image{64, 36, 64 * 4, Interface.data(), 1};
  Viewport->SetInterfaceSource([&Image] { return &Image; });

  int Frames = 0;
  Viewport->OnViewportRendered.Add([&](FSceneViewport& Rendered) {
    ++Frames;
    EXPECT_TRUE(Rendered.GetSceneTarget());
  });
  std::vector<std::vector<FColor>> Shots;
  std::vector<FIntPoint> Sizes;
  Viewport->OnScreenshotCaptured.Add([&](int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
    Sizes.push_back({Width, Height});
    Shots.push_back(Pixels);
  });

  Viewport->RequestScreenshot(true);
  Viewport->Draw(0.016f);
  Viewport->RequestScreenshot(false);
  Viewport->Draw(0.016f);
  Viewport->RequestHighResScreenshot(128, 72);
  Viewport->Draw(0.016f);
  Viewport->Draw(0.016f);  // nothing asked: nothing delivered
  EXPECT_EQ(Frames, 4);
  ASSERT_EQ(Shots.size(), 3u);
  EXPECT_EQ(Sizes[0], (FIntPoint{64, 36}));
  EXPECT_EQ(Sizes[2], (FIntPoint{128, 72}));
  const FColor WithTop = Shots[0][5 * 64 + 32], WithBottom = Shots[0][30 * 64 + 32];
  const FColor PlainTop = Shots[1][5 * 64 + 32];
  EXPECT_EQ(WithTop, FColor(255, 0, 0, 255));
  EXPECT_GT(PlainTop.B, PlainTop.R);                     // the sky shows without the interface
  EXPECT_EQ(WithBottom, Shots[1][30 * 64 + 32]);          // transparent interface leaves the view
  EXPECT_GT(Shots[2][10 * 128 + 64].B, Shots[2][10 * 128 + 64].R);  // high-resolution: the view only

  Viewport.reset();
  EXPECT_EQ(FSceneViewport::Get(), nullptr);
}

}  // namespace
