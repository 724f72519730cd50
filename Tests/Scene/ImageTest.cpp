#include <gtest/gtest.h>

#include <random>

#include "Image/ImageDecoder.h"
#include "Image/ImageResize.h"
#include "TestImages.h"

namespace {
// A 3 x 2 picture with a different colour in every pixel.
std::vector<uint8_t> Pattern() {
  return {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 128, 100, 110, 120, 255, 130, 140, 150, 255, 160, 170, 180, 1};
}
}  // namespace

TEST(ImageDecoderTest, DecodesEachFormatIntoBgra) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    EImageFormat Format;
    int Tolerance;
  };
  const std::vector<uint8_t> Opaque = TestImages::Solid(3, 2, 200, 100, 50);
  const Case Cases[] = {
      {"png", TestImages::EncodePng(3, 2, Pattern()), EImageFormat::Png, 0},
      {"webp", TestImages::EncodeWebpLossless(3, 2, Pattern()), EImageFormat::Webp, 0},
      {"jpeg", TestImages::EncodeJpeg(3, 2, Opaque), EImageFormat::Jpeg, 3},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FImageDecoder::DetectFormat(C.Bytes.data(), C.Bytes.size()), C.Format) << C.Name;
    const FDecodedImage Image = FImageDecoder::Decode(C.Bytes.data(), C.Bytes.size());
    ASSERT_EQ(Image.Error, EImageError::None) << C.Name;
    EXPECT_EQ(Image.Width, 3);
    EXPECT_EQ(Image.Height, 2);
    const std::vector<uint8_t>& Expected = C.Format == EImageFormat::Jpeg ? Opaque : Pattern();
    ASSERT_EQ(Image.Pixels.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) EXPECT_NEAR(Image.Pixels[I], Expected[I], C.Tolerance) << C.Name << " byte " << I;
  }
}

TEST(ImageDecoderTest, RefusesHostileAndBrokenPictures) {
  const std::vector<uint8_t> Png = TestImages::EncodePng(3, 2, Pattern());
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    EImageError Expected;
  };
  const Case Cases[] = {
      {"100000 x 100000 png", TestImages::PngClaiming(100000, 100000), EImageError::TooLarge},
      {"wide but short png", TestImages::PngClaiming(20000, 1), EImageError::TooLarge},
      {"png with one row of sixteen", TestImages::PngClaiming(16, 16), EImageError::Malformed},
      {"text", {'h', 'e', 'l', 'l', 'o'}, EImageError::UnknownFormat},
      {"empty", {}, EImageError::UnknownFormat},
      {"png signature only", std::vector<uint8_t>(Png.begin(), Png.begin() + 8), EImageError::Malformed},
      {"riff without webp data", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, EImageError::Malformed},
  };
  for (const Case& C : Cases) EXPECT_EQ(FImageDecoder::Decode(C.Bytes.data(), C.Bytes.size()).Error, C.Expected) << C.Name;

  // Every truncated prefix of real files fails cleanly (the sanitizers watch the reads).
  for (const auto& File : {Png, TestImages::EncodeJpeg(3, 2, TestImages::Solid(3, 2, 1, 2, 3)), TestImages::EncodeWebpLossless(3, 2, Pattern())})
    for (size_t Length = 0; Length + 1 < File.size(); ++Length) {
      const FDecodedImage Image = FImageDecoder::Decode(File.data(), Length);
      if (Image.Error == EImageError::None) {
        EXPECT_EQ(Image.Pixels.size(), 24u);
      }
    }
}

TEST(ImageResizeTest, FiltersInTheRightSpaceAndHonoursTheEdges) {
  // Halving black and white in sRGB averages the light, not the code values: linear 0.5 is 188.
  const std::vector<uint8_t> BlackWhite = {0, 0, 0, 255, 255, 255, 255, 255};
  EXPECT_EQ(FImageResize::ResizeBGRA(BlackWhite, 2, 1, 1, 1, true, EResizeFilter::Box, 0)[0], 188);
  EXPECT_EQ(FImageResize::ResizeBGRA(BlackWhite, 2, 1, 1, 1, false, EResizeFilter::Box, 0)[0], 128);

  // Black, black, black, white reduced to two pixels: only a wrap across the sides brings the
  // white pixel into the first one.
  std::vector<uint8_t> Row = TestImages::Solid(4, 1, 0, 0, 0);
  for (int C = 0; C < 3; ++C) Row[12 + C] = 255;
  struct Case {
    int32_t Flags;
    bool bFirstIsBlack;
  };
  for (const Case& C : {Case{0, true}, Case{ResizeWrapFlags::RepeatY, true}, Case{ResizeWrapFlags::RepeatX, false}}) {
    const auto Out = FImageResize::ResizeBGRA(Row, 4, 1, 2, 1, false, EResizeFilter::Default, C.Flags);
    ASSERT_EQ(Out.size(), 8u);
    EXPECT_EQ(Out[0] == 0, C.bFirstIsBlack) << "flags " << C.Flags;
  }
  EXPECT_TRUE(FImageResize::ResizeBGRA(Row, 4, 1, 0, 1, false, EResizeFilter::Box, 0).empty());
  EXPECT_TRUE(FImageResize::ResizeBGRA(Row, 5, 1, 2, 1, false, EResizeFilter::Box, 0).empty());

  // Halving takes even sides or sides of one pixel only, and leaves the output alone otherwise.
  std::vector<uint8_t> Out = {7};
  for (const auto& [W, H] : {std::pair{3, 2}, std::pair{2, 5}, std::pair{1, 1}, std::pair{0, 2}}) {
    EXPECT_FALSE(FImageResize::HalveBGRA(Row.data(), W, H, true, Out)) << W << "x" << H;
    EXPECT_EQ(Out, std::vector<uint8_t>{7});
  }
  ASSERT_TRUE(FImageResize::HalveBGRA(BlackWhite.data(), 2, 1, true, Out));
  EXPECT_EQ(Out, (std::vector<uint8_t>{188, 188, 188, 255}));
  // Mixed values keep the bytes the box filter gave when it was first written (its two passes).
  const std::vector<uint8_t> Mixed = {153, 191, 80, 91, 81, 183, 13, 76, 161, 71, 82, 24, 109, 92, 176, 253,
                                      160, 45, 236, 125, 132, 34, 140, 129, 74, 37, 245, 231, 212, 81, 91, 152};
  ASSERT_TRUE(FImageResize::HalveBGRA(Mixed.data(), 4, 2, true, Out));
  EXPECT_EQ(Out, (std::vector<uint8_t>{136, 139, 148, 105, 151, 74, 167, 165}));
  ASSERT_TRUE(FImageResize::HalveBGRA(Mixed.data(), 4, 2, false, Out));
  EXPECT_EQ(Out, (std::vector<uint8_t>{132, 113, 117, 105, 139, 70, 149, 165}));
  ASSERT_TRUE(FImageResize::HalveBGRA(BlackWhite.data(), 2, 1, true, Out));
  // Rows of a halving: only rows inside the halved picture, in order.
  for (const auto& [First, End] : {std::pair{-1, 1}, std::pair{0, 2}, std::pair{1, 0}}) {
    EXPECT_FALSE(FImageResize::HalveBGRARows(BlackWhite.data(), 2, 1, true, Out.data(), First, End)) << First << ".." << End;
    EXPECT_EQ(Out, (std::vector<uint8_t>{188, 188, 188, 255}));
  }
}

TEST(ImageResizeTest, HalvingGivesTheBoxFiltersBytesAtEverySize) {
  // The box filter's value of one channel of an output pixel from its four source bytes, as the
  // two passes compute it: decoded values (linear light for colour), pairs summed, a quarter,
  // and the 4096-step sRGB table or the nearest code value back. Widths around and past the
  // runs of pixels a processor may halve at once, with their ends, and sides of one pixel.
  auto Expected = [](uint8_t A, uint8_t B, uint8_t C, uint8_t D, int Channel, bool bSRGB) -> uint8_t {
    const bool bColour = bSRGB && Channel < 3;
    auto Decode = [&](uint8_t V) { return bColour ? FImageResize::SrgbToLinear(V) : V / 255.0f; };
    const float V = ((Decode(A) + Decode(B)) + (Decode(C) + Decode(D))) * 0.25f;
    if (bColour) return FImageResize::LinearToSrgb(static_cast<int>(V * 4096 + 0.5f) / 4096.0f);
    return static_cast<uint8_t>(V * 255.0f + 0.5f);
  };
  std::mt19937 Random(20);
  const std::pair<int32_t, int32_t> Sizes[] = {{2, 2}, {62, 2}, {64, 2}, {66, 4}, {128, 2}, {130, 6}, {190, 2}, {256, 1}, {1, 4}, {2, 1}};
  for (const auto& [W, H] : Sizes)
    for (const bool bOpaque : {false, true})
      for (const bool bSRGB : {false, true}) {
        std::vector<uint8_t> Source(static_cast<size_t>(W) * H * 4);
        for (size_t I = 0; I < Source.size(); ++I) Source[I] = (bOpaque && I % 4 == 3) ? 255 : static_cast<uint8_t>(Random());
        std::vector<uint8_t> Out;
        ASSERT_TRUE(FImageResize::HalveBGRA(Source.data(), W, H, bSRGB, Out)) << W << "x" << H;
        const int32_t OutW = FImageResize::HalvedSide(W), OutH = FImageResize::HalvedSide(H);
        ASSERT_EQ(Out.size(), static_cast<size_t>(OutW) * OutH * 4);
        auto At = [&](int32_t X, int32_t Y, int C) { return Source[(static_cast<size_t>(std::min(Y, H - 1)) * W + std::min(X, W - 1)) * 4 + C]; };
        int Wrong = 0;
        for (int32_t Y = 0; Y < OutH; ++Y)
          for (int32_t X = 0; X < OutW; ++X)
            for (int C = 0; C < 4; ++C) {
              const int32_t X0 = W == 1 ? 0 : 2 * X, Y0 = H == 1 ? 0 : 2 * Y;
              const int32_t X1 = W == 1 ? 0 : 2 * X + 1, Y1 = H == 1 ? 0 : 2 * Y + 1;
              const uint8_t Want = Expected(At(X0, Y0, C), At(X1, Y0, C), At(X0, Y1, C), At(X1, Y1, C), C, bSRGB);
              const uint8_t Got = Out[(static_cast<size_t>(Y) * OutW + X) * 4 + C];
              if (Got != Want && ++Wrong <= 3)
                ADD_FAILURE() << W << "x" << H << (bSRGB ? " colour" : " data") << (bOpaque ? " opaque" : "") << ": pixel " << X << "," << Y
                              << " channel " << C << " is " << int(Got) << ", not " << int(Want);
            }
        EXPECT_EQ(Wrong, 0) << W << "x" << H;
      }
}
