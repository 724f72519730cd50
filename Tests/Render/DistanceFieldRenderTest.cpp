#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Capture/PngWriter.h"
#include "Loop/ThreadPool.h"
#include "RenderScene.h"
#include "RenderTestSupport.h"
#include "Scene/LumivaleBounceLight.h"

using namespace RenderTest;

namespace {

constexpr int32_t Width = 320, Height = 180;

// A room's corner under an overcast sky: a floor and two walls meeting at x = 200, y = 200, seen
// from inside. Only the sky lights it, so what the distance fields take away shows plainly.
struct FRoomCorner {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  std::vector<UStaticMeshComponent*> Parts;
  FSceneView View;
  FRoomCorner() {
    const auto Plaster = MakeColourMaterial({0.7f, 0.7f, 0.68f, 1});
    Parts.push_back(SpawnMesh(*World, MakeBoxData({-400, -400, -20}, {220, 220, 0}), Plaster));
    Parts.push_back(SpawnMesh(*World, MakeBoxData({200, -400, 0}, {220, 220, 260}), Plaster));
    Parts.push_back(SpawnMesh(*World, MakeBoxData({-400, 200, 0}, {200, 220, 260}), Plaster));
    View.ViewLocation = {-150, -150, 170};
    View.ViewRotation = FRotator(-15, 45, 0);
    View.FieldOfViewDegrees = 80;
  }
  void BuildFields() {
    for (UStaticMeshComponent* Part : Parts) {
      const auto Geometry = FBounceLightMesh::FromMesh(*Part->GetStaticMesh());
      ASSERT_TRUE(Geometry);
      auto Field = BuildBounceLightField(*Geometry, 1.0f, FBounceLightSizes{}, CurrentBounceLightGeneration(), FThreadPool::Get());
      ASSERT_TRUE(Field);
      Part->GetStaticMesh()->SetDistanceField(std::move(Field));
    }
  }
  // The same exposure for both pictures: a fresh state adapts to the plain room at once, and
  // the picture with the fields keeps it.
  std::vector<FColor> Render(FHeadless& Gpu, FSceneViewState& State) {
    auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
    Gpu.Renderer->Render(*World, View, State, *Target, 0);
    return Target->ReadPixels();
  }
  double BrightnessAt(const std::vector<FColor>& Pixels, const FVector& Point) const {
    FVector2D At;
    EXPECT_TRUE(ProjectWorldToPixel(View, Width, Height, Point, At));
    // A 3 x 3 mean, so that one pixel's rounding does not decide.
    double Sum = 0;
    for (int Dy = -1; Dy <= 1; ++Dy)
      for (int Dx = -1; Dx <= 1; ++Dx) Sum += Brightness(PixelAt(Pixels, Width, {At.X + Dx, At.Y + Dy}));
    return Sum / 9;
  }
};

}  // namespace

TEST(DistanceFieldRenderTest, TheRoomsCornerIsDarkerThanMidWallWithTheFieldsAndNotWithout) {
  FHeadless Gpu;
  ASSERT_TRUE(Gpu.Context && Gpu.Renderer->IsReady()) << Gpu.Renderer->GetError();
  FRoomCorner Room;
  const FVector Corner(199, 185, 15), MidWall(199, -150, 140), Floor(100, -50, 0), FloorByWall(185, -150, 0);

  FSceneViewState State;
  const std::vector<FColor> Plain = Room.Render(Gpu, State);
  const double PlainCorner = Room.BrightnessAt(Plain, Corner), PlainMid = Room.BrightnessAt(Plain, MidWall);
  EXPECT_NEAR(PlainCorner, PlainMid, 0.05 * PlainMid) << "without fields the wall is lit evenly";
  EXPECT_GT(PlainMid, 40);

  Room.BuildFields();
  FSceneViewState Same = State.WithSameExposure();
  const std::vector<FColor> Lit = Room.Render(Gpu, Same);
  if (const char* Out = std::getenv("LUMIVALE_RENDER_OUT")) (void)FPngWriter::WriteBgra(Out, Width, Height, Lit);
  const double FieldCorner = Room.BrightnessAt(Lit, Corner), FieldMid = Room.BrightnessAt(Lit, MidWall);
  EXPECT_LT(FieldCorner, 0.8 * FieldMid) << FieldCorner << " vs " << FieldMid;
  // The open middle of the wall and of the floor keep their light; the floor darkens by the wall.
  EXPECT_GT(FieldMid, 0.9 * PlainMid);
  EXPECT_GT(Room.BrightnessAt(Lit, Floor), 0.9 * Room.BrightnessAt(Plain, Floor));
  EXPECT_GT(Room.BrightnessAt(Plain, Floor), 40) << "the open floor is in view and lit";
  EXPECT_LT(Room.BrightnessAt(Lit, FloorByWall), 0.9 * Room.BrightnessAt(Plain, FloorByWall));

  // Against the committed pictures of the same two frames.
  const std::string Data = LUMIVALE_TEST_DATA_DIR;
  EXPECT_TRUE(MatchesReferencePicture(Plain, Width, Height, Data + "/room-corner-without-fields.png"));
  EXPECT_TRUE(MatchesReferencePicture(Lit, Width, Height, Data + "/room-corner-with-fields.png"));
}
