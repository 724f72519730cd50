#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Render/DepthOfField.h"
#include "RenderScene.h"
#include "Scene/PostProcessComponent.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 640, Height = 360;

// A grey box 3 m ahead fills the left half of the view; 30 m ahead a white wall with black
// stripes 40 cm wide fills the rest.
struct FNearAndFar {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  FSceneView View;
  UPostProcessComponent* Post = nullptr;
  FNearAndFar() {
    SpawnMesh(*World, MakeBoxData({300, -1000, -1000}, {320, 0, 1000}), MakeColourMaterial({0.3f, 0.3f, 0.3f, 1}));
    SpawnMesh(*World, MakeBoxData({3000, -4000, -3000}, {3020, 4000, 3000}), MakeColourMaterial({0.9f, 0.9f, 0.9f, 1}));
    for (double Y = -4000; Y < 4000; Y += 80)
      SpawnMesh(*World, MakeBoxData({2990, Y, -3000}, {3000, Y + 40, 3000}), MakeColourMaterial({0.02f, 0.02f, 0.02f, 1}));
    SpawnSun(*World, FRotator(-30, 0, 0), 20000.0f);
    View.FieldOfViewDegrees = 60;
    Post = World->SpawnActor<AActor>()->CreateComponent<UPostProcessComponent>("Soft background");
  }
  // Focus 0 leaves the depth of field off.
  std::vector<FColor> Render(FHeadless& Gpu, float Focus) {
    FPostProcessSettings& Settings = Post->Settings;
    Settings.bOverride_DepthOfFieldFocalDistance = Settings.bOverride_DepthOfFieldFstop = Settings.bOverride_DepthOfFieldSensorWidth = true;
    Settings.DepthOfFieldFocalDistance = Focus;
    Settings.DepthOfFieldFstop = 2.8f;
    Settings.DepthOfFieldSensorWidth = 400.0f;
    auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    FSceneViewState State;
    Gpu.Renderer->Render(*World, View, State, *Target, 0);
    return Target->ReadPixels();
  }
};

// Brightest minus darkest, and the mean, along the middle row between two columns.
struct FRowSpan {
  double Contrast = 0, Mean = 0;
};
FRowSpan Span(const std::vector<FColor>& Pixels, int32_t From, int32_t To) {
  double Least = 255, Most = 0, Sum = 0;
  for (int32_t X = From; X < To; ++X) {
    const double B = Brightness(PixelAt(Pixels, Width, {double(X), Height / 2.0}));
    Least = std::min(Least, B);
    Most = std::max(Most, B);
    Sum += B;
  }
  return {Most - Least, Sum / (To - From)};
}

}  // namespace

TEST(DepthOfFieldTest, TheCircleOfConfusionIsTheThinLensOneInPixels) {
  // A 50 mm lens on a 36 mm sensor at f/2 focused at 2 m: a point at 10 m blurs to a circle of
  // 25 * 50 * 8000 / (10000 * 1950) = 0.513 mm, which is 0.513 / 36 of the picture's width.
  const float Fov = static_cast<float>(2.0 * std::atan(18.0 / 50.0) * 180.0 / PiValue);
  const FDepthOfFieldLens Lens{200, 2, 36, Fov, 10};
  const struct {
    FDepthOfFieldLens Lens;
    double Distance;
    int32_t Width;
    float Radius;
  } Cases[] = {
      {Lens, 1000, 3600, 0.5f * 0.51282f / 36.0f * 3600.0f},
      {Lens, 200, 3600, 0.0f},                   // in focus
      {{200, 1, 36, Fov, 10}, 1000, 3600, 3600.0f / 80.0f},  // at f/1 wider than the widest blur drawn
      {{0, 2, 36, Fov, 10}, 1000, 3600, 0.0f},                // no focal distance: no depth of field
      {{200, 2, 36, 1, 10}, 1000, 3600, 0.0f},                // a 2 m lens cannot focus at 2 m
  };
  for (const auto& C : Cases)
    EXPECT_NEAR(CircleOfConfusionRadius(C.Lens, C.Distance, C.Width), C.Radius, 0.01f) << C.Lens.FocalDistance << " " << C.Distance;
}

TEST(DepthOfFieldTest, WhatLiesFarFromTheFocusIsBlurredAndWhatIsInFocusStaysSharp) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  FNearAndFar Scene;
  const std::vector<FColor> Plain = Scene.Render(Gpu, 0);
  const FRowSpan FarPlain = Span(Plain, Width * 5 / 8, Width * 7 / 8), NearPlain = Span(Plain, Width / 8, Width * 3 / 8);
  ASSERT_GT(FarPlain.Contrast, 100);  // the stripes

  // Focused on the box: the far stripes melt into grey, and the light they hold stays (mixed in
  // linear light, the grey shows brighter than the mean of the stripes' shown values).
  const std::vector<FColor> Near = Scene.Render(Gpu, 310);
  const FRowSpan FarBlurred = Span(Near, Width * 5 / 8, Width * 7 / 8);
  EXPECT_LT(FarBlurred.Contrast, 0.4 * FarPlain.Contrast);
  EXPECT_GT(FarBlurred.Mean, 0.9 * FarPlain.Mean);
  // The box in focus keeps its face and its edge: the blurred wall beside it does not spread over it.
  EXPECT_NEAR(Span(Near, Width / 8, Width / 2 - 2).Mean, Span(Plain, Width / 8, Width / 2 - 2).Mean, 1.0);
  EXPECT_NEAR(Span(Near, Width / 8, Width * 3 / 8).Contrast, NearPlain.Contrast, 2.0);

  // Focused on the wall, its stripes are sharp again.
  EXPECT_GT(Span(Scene.Render(Gpu, 3000), Width * 5 / 8, Width * 7 / 8).Contrast, 0.8 * FarPlain.Contrast);
}
