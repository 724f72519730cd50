// Scaling up gives the pixels of pixman's own bilinear filter (edges repeated), to the bit: for
// the blurs' quarter and half sizes, sizes no multiple of those, any place of the area in what
// is drawn into, and boxes that cover only part of it.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Slate/SlateBilinear.h"

TEST(SlateBilinear, ScalingUpGivesPixmansPixels) {
  struct FCase {
    int SmallW, SmallH, W, H;  // the picture (before its two pixels of edge each way) and its area
    int X, Y;                  // where the area lies in what is drawn into
    int BoxX, BoxY;            // the part drawn starts this far into the area
  };
  const FCase Cases[] = {
      {480, 270, 1920, 1080, 0, 0, 0, 0},  // the window at a quarter
      {152, 195, 608, 782, 656, 149, 0, 0},  // a card
      {152, 195, 609, 783, 655, 150, 37, 301},  // sides no multiple of the quarter, drawn in part
      {206, 28, 412, 56, 412, 1008, 3, 0},  // a bar at half
      {7, 5, 23, 17, 1, 2, 5, 4},  // small, at a scale of about a third
      {1, 1, 9, 9, 3, 3, 0, 0},  // one pixel spread over its area
  };
  std::mt19937 Random(7);
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.W << " x " << Case.H << " from " << Case.SmallW << " x " << Case.SmallH);
    const int PaddedW = Case.SmallW + 4, PaddedH = Case.SmallH + 4;
    std::vector<uint32_t> Picture(static_cast<size_t>(PaddedW) * PaddedH);
    for (uint32_t& P : Picture) {
      const uint32_t A = Random() % 256;
      P = A << 24 | (Random() % (A + 1)) << 16 | (Random() % (A + 1)) << 8 | Random() % (A + 1);
    }
    const int ToW = Case.X + Case.W + 3, ToH = Case.Y + Case.H + 3;
    std::vector<uint32_t> Ours(static_cast<size_t>(ToW) * ToH, 0), Pixmans(Ours.size(), 0);
    FSlateBilinearScale Scale;
    Scale.ScaleX = pixman_double_to_fixed(static_cast<double>(Case.SmallW) / Case.W);
    Scale.ScaleY = pixman_double_to_fixed(static_cast<double>(Case.SmallH) / Case.H);
    Scale.OffsetX = pixman_int_to_fixed(2) - Scale.ScaleX * Case.X;
    Scale.OffsetY = pixman_int_to_fixed(2) - Scale.ScaleY * Case.Y;
    const int X = Case.X + Case.BoxX, Y = Case.Y + Case.BoxY, W = Case.W - Case.BoxX, H = Case.H - Case.BoxY;
    ScaleUpBilinear(reinterpret_cast<const uint8_t*>(Picture.data()), PaddedW, PaddedH, PaddedW * 4, reinterpret_cast<uint8_t*>(Ours.data()), ToW * 4, X,
                    Y, W, H, Scale);
    pixman_image_t* From = pixman_image_create_bits(PIXMAN_a8r8g8b8, PaddedW, PaddedH, Picture.data(), PaddedW * 4);
    pixman_image_t* Into = pixman_image_create_bits(PIXMAN_a8r8g8b8, ToW, ToH, Pixmans.data(), ToW * 4);
    pixman_transform_t Transform;
    pixman_transform_init_identity(&Transform);
    Transform.matrix[0][0] = Scale.ScaleX;
    Transform.matrix[0][2] = Scale.OffsetX;
    Transform.matrix[1][1] = Scale.ScaleY;
    Transform.matrix[1][2] = Scale.OffsetY;
    pixman_image_set_transform(From, &Transform);
    pixman_image_set_filter(From, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(From, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, From, nullptr, Into, X, Y, 0, 0, X, Y, W, H);
    pixman_image_unref(From);
    pixman_image_unref(Into);
    size_t Differing = 0;
    for (size_t I = 0; I < Ours.size(); ++I) Differing += Ours[I] != Pixmans[I];
    EXPECT_EQ(Differing, 0u);
  }
}
