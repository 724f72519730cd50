#include <gtest/gtest.h>

#include "Viewing/LumivaleFramePacer.h"
#include "Viewing/LumivaleLogoStamp.h"
#include "Viewing/LumivaleVideoCrop.h"

namespace {

FLumivalePictureLogo LookOf(float Width, float Height, float Margin, float Padding) {
  FLumivalePictureLogo Look;
  Look.LogoUrl = "https://example.invalid/logo.png";
  Look.WidthShare = Width;
  Look.HeightShare = Height;
  Look.MarginShare = Margin;
  Look.Opacity = 1;
  Look.bTinted = false;
  Look.PlateOpacity = 0.5f;
  Look.PlatePaddingShare = Padding;
  Look.PlateRadiusShare = 0;
  Look.bValid = true;
  return Look;
}

FLumivaleLogoStamp StampOf(int32_t Width, int32_t Height, FColor Colour, const FLumivalePictureLogo& Look) {
  return {std::vector<FColor>(static_cast<size_t>(Width) * Height, Colour), Width, Height, Look};
}

TEST(LogoStampTest, PlacesTheLogoInTheBottomRightCorner) {
  struct FCase {
    int32_t PictureWidth, PictureHeight, LogoWidth, LogoHeight;
    float WidthShare, HeightShare, Margin, Padding;
    bool bValid;
    int32_t PlateX, PlateY, PlateWidth, PlateHeight, LogoX, LogoY, Width, Height;
  };
  const FCase Cases[] = {
      // The picture's own case: s = min(216/100, 768/400) = 1.92.
      {3840, 2160, 400, 100, 0.2f, 0.1f, 0.02f, 0.18f, true, 2925, 1821, 838, 262, 2960, 1856, 768, 192},
      // The same logo on a video frame.
      {1920, 1080, 400, 100, 0.2f, 0.1f, 0.02f, 0.18f, true, 1464, 912, 418, 130, 1481, 929, 384, 96},
      // The height share decides for a tall logo.
      {1000, 1000, 10, 100, 0.5f, 0.1f, 0.0f, 0.0f, true, 990, 900, 10, 100, 990, 900, 10, 100},
      // A tiny scale still gives one pixel.
      {100, 100, 1000, 1000, 0.001f, 0.001f, 0.0f, 0.0f, true, 99, 99, 1, 1, 99, 99, 1, 1},
      // The plate and margin do not fit.
      {100, 50, 100, 100, 0.5f, 0.5f, 0.2f, 1.0f, false, 0, 0, 0, 0, 0, 0, 0, 0},
      // No picture.
      {0, 2160, 400, 100, 0.2f, 0.1f, 0.02f, 0.18f, false, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const FCase& C : Cases) {
    const FLumivaleLogoStamp Stamp = StampOf(C.LogoWidth, C.LogoHeight, FColor(10, 20, 30, 255), LookOf(C.WidthShare, C.HeightShare, C.Margin, C.Padding));
    const FLumivalePlacedLogo P = FLumivaleLogoStamp::Place(Stamp, C.PictureWidth, C.PictureHeight);
    SCOPED_TRACE(testing::Message() << C.PictureWidth << "x" << C.PictureHeight << " logo " << C.LogoWidth << "x" << C.LogoHeight);
    ASSERT_EQ(P.bValid, C.bValid);
    if (!C.bValid) continue;
    EXPECT_EQ(P.PlateX, C.PlateX); EXPECT_EQ(P.PlateY, C.PlateY);
    EXPECT_EQ(P.PlateWidth, C.PlateWidth); EXPECT_EQ(P.PlateHeight, C.PlateHeight);
    EXPECT_EQ(P.LogoX, C.LogoX); EXPECT_EQ(P.LogoY, C.LogoY);
    EXPECT_EQ(P.LogoWidth, C.Width); EXPECT_EQ(P.LogoHeight, C.Height);
    EXPECT_EQ(P.Pixels.size(), static_cast<size_t>(C.Width) * C.Height);
  }
}

TEST(LogoStampTest, RefusesStampsWhosePixelsDoNotMatchTheirSize) {
  FLumivaleLogoStamp Stamp = StampOf(4, 4, FColor(1, 2, 3, 255), LookOf(0.2f, 0.2f, 0, 0));
  Stamp.Pixels.pop_back();
  EXPECT_FALSE(FLumivaleLogoStamp::Place(Stamp, 100, 100).bValid);
  Stamp = StampOf(0, 4, FColor(1, 2, 3, 255), LookOf(0.2f, 0.2f, 0, 0));
  EXPECT_FALSE(FLumivaleLogoStamp::Place(Stamp, 100, 100).bValid);
}

TEST(LogoStampTest, TintsOnlyLogosWithTransparencyAndLimitsTheRadius) {
  struct FCase { bool bTinted; uint8_t Alpha; FColor Expected; };
  const FCase Cases[] = {
      {true, 128, FColor(255, 255, 255, 128)},  // see-through logo drawn white
      {true, 255, FColor(10, 20, 30, 255)},     // a fully opaque logo is never tinted
      {true, 250, FColor(10, 20, 30, 250)},
      {false, 128, FColor(10, 20, 30, 128)},    // "own" tone keeps its colours
  };
  for (const FCase& C : Cases) {
    FLumivalePictureLogo Look = LookOf(0.5f, 0.5f, 0, 0);
    Look.bTinted = C.bTinted;
    const FLumivalePlacedLogo P = FLumivaleLogoStamp::Place(StampOf(2, 2, FColor(10, 20, 30, C.Alpha), Look), 4, 4);
    ASSERT_TRUE(P.bValid);
    EXPECT_EQ(P.Pixels.front(), C.Expected) << C.bTinted << " " << int(C.Alpha);
  }
  // Half of a 13-pixel plate height rounds to 7, held to half the smaller side (6); a tall plate
  // is held to half its width.
  FLumivalePictureLogo Round = LookOf(0.5f, 0.5f, 0, 0);
  Round.PlateRadiusShare = 0.5f;
  EXPECT_EQ(FLumivaleLogoStamp::Place(StampOf(40, 10, FColor(), Round), 100, 100).PlateRadius, 6);
  EXPECT_EQ(FLumivaleLogoStamp::Place(StampOf(10, 40, FColor(), Round), 100, 100).PlateRadius, 6);
}

std::vector<uint8_t> Picture(int32_t Width, int32_t Height, uint8_t Value) {
  std::vector<uint8_t> Pixels(static_cast<size_t>(Width) * Height * 4, Value);
  for (size_t I = 3; I < Pixels.size(); I += 4) Pixels[I] = 77;
  return Pixels;
}

TEST(LogoStampTest, ThePlateDarkensAndTheLogoBlends) {
  FLumivalePlacedLogo Placed;
  Placed.bValid = true;
  Placed.PlateX = 1; Placed.PlateY = 1; Placed.PlateWidth = 3; Placed.PlateHeight = 2; Placed.PlateOpacity = 0.5f;
  Placed.LogoX = 2; Placed.LogoY = 2; Placed.LogoWidth = 2; Placed.LogoHeight = 1; Placed.LogoOpacity = 0.5f;
  Placed.Pixels = {FColor(255, 0, 100, 255), FColor(255, 255, 255, 0)};
  std::vector<uint8_t> Pixels = Picture(5, 4, 255);
  StampLogo(Pixels, 5 * 4, Placed);
  auto At = [&](int X, int Y) { const uint8_t* P = &Pixels[(Y * 5 + X) * 4]; return FColor(P[2], P[1], P[0], P[3]); };
  struct FCase { int X, Y; FColor Expected; };
  const FCase Cases[] = {
      {0, 0, FColor(255, 255, 255, 77)},  // outside the plate
      {1, 1, FColor(128, 128, 128, 77)},  // 255 x 0.5 = 127.5, rounded half up; alpha stays
      {3, 1, FColor(128, 128, 128, 77)},
      {4, 1, FColor(255, 255, 255, 77)},
      // Logo over the plate at half opacity: 128 + (255 - 128) x 0.5 = 191.5 -> 192, 128 - 64 = 64.
      {2, 2, FColor(192, 64, 114, 77)},
      {3, 2, FColor(128, 128, 128, 77)},  // a transparent logo pixel leaves the plate alone
      {1, 3, FColor(255, 255, 255, 77)},
  };
  for (const FCase& C : Cases) EXPECT_EQ(At(C.X, C.Y), C.Expected) << C.X << "," << C.Y;
}

TEST(LogoStampTest, RoundedCornersAreSoftAndWritesStayInsideTheBuffer) {
  FLumivalePlacedLogo Placed;
  Placed.bValid = true;
  Placed.PlateWidth = 16; Placed.PlateHeight = 8; Placed.PlateRadius = 4; Placed.PlateOpacity = 1;
  std::vector<uint8_t> Pixels = Picture(16, 8, 200);
  StampLogo(Pixels, 16 * 4, Placed);
  EXPECT_EQ(Pixels[0], 200);                          // the corner pixel lies outside the curve
  EXPECT_EQ(Pixels[(0 * 16 + 8) * 4], 0);             // the middle of the top edge is covered
  const uint8_t Edge = Pixels[(1 * 16 + 1) * 4];      // on the curve: partly covered
  EXPECT_GT(Edge, 0);
  EXPECT_LT(Edge, 200);

  // A placement larger than the buffer (a caller's mistake) writes nothing outside it.
  Placed.PlateX = 6; Placed.PlateY = 6; Placed.PlateRadius = 0;
  Placed.LogoX = 7; Placed.LogoY = 7; Placed.LogoWidth = 4; Placed.LogoHeight = 4; Placed.LogoOpacity = 1;
  Placed.Pixels.assign(16, FColor(0, 0, 0, 255));
  std::vector<uint8_t> Small = Picture(8, 8, 200);
  StampLogo(std::span<uint8_t>(Small.data(), Small.size()), 8 * 4, Placed);
  EXPECT_EQ(Small[(7 * 8 + 7) * 4], 0);
  EXPECT_EQ(Small[(6 * 8 + 5) * 4], 200);
}

TEST(FramePacerTest, TakesThirtyFramesASecondAndNeverCatchesUp) {
  // Steady 60 fps: every second frame, 1/30 s apart within half a rendered frame.
  FLumivaleFramePacer Pacer;
  Pacer.Start(10.0);
  std::vector<double> Taken;
  for (int Frame = 0; Frame < 120; ++Frame) {
    const double Now = 10.0 + Frame / 60.0;
    if (Pacer.TakeFrame(Now)) Taken.push_back(Now);
  }
  ASSERT_EQ(Taken.size(), 60u);
  for (size_t I = 1; I < Taken.size(); ++I) EXPECT_NEAR(Taken[I] - Taken[I - 1], 1 / 30.0, 1 / 120.0);

  // At 20 fps every frame is taken.
  Pacer.Start(0);
  int Count = 0;
  for (int Frame = 0; Frame < 20; ++Frame) Count += Pacer.TakeFrame(Frame / 20.0);
  EXPECT_EQ(Count, 20);

  // A one-second stall: the next frame at once, then pacing restarts from it (no burst).
  Pacer.Start(0);
  EXPECT_TRUE(Pacer.TakeFrame(0));
  EXPECT_TRUE(Pacer.TakeFrame(1.0));
  EXPECT_FALSE(Pacer.TakeFrame(1.0 + 1 / 60.0));
  EXPECT_TRUE(Pacer.TakeFrame(1.0 + 2 / 60.0));
}

TEST(VideoCropTest, KeepsTheCentreSixteenByNine) {
  struct FCase { int32_t Width, Height; double U, V, W, H; };
  const FCase Cases[] = {
      {2560, 1080, 0.125, 0, 0.75, 1},
      {1440, 1080, 0, 0.125, 1, 0.75},
      {1920, 1080, 0, 0, 1, 1},
      {3840, 2160, 0, 0, 1, 1},
      {100, 0, 0, 0, 1, 1},  // no height: taken as 1, a very wide view shows its middle strip
  };
  for (const FCase& C : Cases) {
    const FLumivaleVideoCrop Crop = FLumivaleVideoCrop::For(C.Width, C.Height);
    if (C.Height == 0) {
      EXPECT_NEAR(Crop.U + Crop.Width / 2, 0.5, 1e-12);
      continue;
    }
    EXPECT_NEAR(Crop.U, C.U, 1e-12); EXPECT_NEAR(Crop.V, C.V, 1e-12);
    EXPECT_NEAR(Crop.Width, C.W, 1e-12); EXPECT_NEAR(Crop.Height, C.H, 1e-12);
  }
}

}  // namespace
