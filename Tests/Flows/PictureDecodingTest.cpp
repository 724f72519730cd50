// Picture bytes from the platform into textures and pixels: real pictures decode to their size
// and colours, anything else gives nothing.
#include <gtest/gtest.h>

#include "Capture/PngWriter.h"
#include "Flows/LumivalePictureDecoding.h"
#include "Scene/Texture2D.h"

namespace {
std::vector<uint8_t> TwoByOnePng() {
  return FPngWriter::EncodeBgra(2, 1, {FColor(10, 20, 30, 255), FColor(200, 100, 50, 128)});
}

std::vector<uint8_t> Bytes(const std::string& Text) { return std::vector<uint8_t>(Text.begin(), Text.end()); }
}  // namespace

TEST(PictureDecoding, PngBecomesTextureAndPixels) {
  const std::vector<uint8_t> Png = TwoByOnePng();
  ASSERT_FALSE(Png.empty());
  const auto Texture = DecodePicture(Png);
  ASSERT_TRUE(Texture);
  EXPECT_EQ(Texture->GetSizeX(), 2);
  EXPECT_EQ(Texture->GetSizeY(), 1);
  EXPECT_TRUE(Texture->SRGB);

  std::vector<uint32_t> Pixels;
  int32_t Width = 0, Height = 0;
  ASSERT_TRUE(DecodePicturePixels(Png, Pixels, Width, Height));
  ASSERT_EQ(Pixels.size(), 2u);
  EXPECT_EQ(Width, 2);
  EXPECT_EQ(Height, 1);
  // One BGRA value a pixel: blue in the lowest byte, alpha in the highest.
  EXPECT_EQ(Pixels[1] & 0xFF, 50u);
  EXPECT_EQ(Pixels[1] >> 24, 128u);
}

TEST(PictureDecoding, BytesThatAreNoPictureGiveNothing) {
  std::vector<uint8_t> TruncatedPng = TwoByOnePng();
  TruncatedPng.resize(TruncatedPng.size() / 2);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> Cases = {
      {"empty", {}},
      {"text", Bytes("not a picture at all")},
      {"WebP header of 12 bytes", Bytes("RIFF\x04\0\0\0WEBP")},
      {"WebP header cut to 11 bytes", Bytes("RIFF\x04\0\0\0WEB")},
      {"truncated PNG", TruncatedPng},
  };
  for (const auto& [Name, Data] : Cases) {
    EXPECT_FALSE(DecodePicture(Data)) << Name;
    std::vector<uint32_t> Pixels{1, 2, 3};
    int32_t Width = 5, Height = 5;
    EXPECT_FALSE(DecodePicturePixels(Data, Pixels, Width, Height)) << Name;
    EXPECT_TRUE(Pixels.empty()) << Name;
    EXPECT_EQ(Width + Height, 0) << Name;
  }
}
