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
  if (const char* Out = std::getenv("LUMIVALE_RENDER_OUT")) FPngWriter::WriteBgra(Out, Width, Height, Pixels);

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
