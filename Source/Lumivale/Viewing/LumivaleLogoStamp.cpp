/*
 * Fits a logo with an optional dark plate behind it into the bottom-right corner of a picture,
 * then blends both into raw pixels. Place does the sizing, scaling and tinting once for a given
 * picture size and gives a self-contained result. StampLogo can apply that result to one picture
 * or to many frames, and looks up each target pixel through a bounds check.
 */
#include "Viewing/LumivaleLogoStamp.h"

#include <cmath>

#include "Viewing/LumivaleThumbnail.h"

namespace {

// Logos drawn with soft edges or holes are tinted; only a fully opaque one keeps its colours.
constexpr uint8_t OpaqueAlphaFloor = 250;

// The pixel at (X, Y) when it lies wholly inside the buffer and the row, else null.
uint8_t* PixelAt(std::span<uint8_t> Pixels, int32_t RowBytes, int32_t X, int32_t Y) {
  // The second test keeps a pixel from running into the next row: with 400 bytes a row, X = 99
  // ends at byte 400 and passes, X = 100 is refused. The 64-bit arithmetic keeps large coordinates
  // from wrapping.
  if (X < 0 || Y < 0 || static_cast<int64_t>(X) * 4 + 4 > RowBytes) return nullptr;
  const uint64_t Offset = static_cast<uint64_t>(Y) * static_cast<uint64_t>(RowBytes) + static_cast<uint64_t>(X) * 4;
  return Offset + 4 <= Pixels.size() ? Pixels.data() + Offset : nullptr;
}

uint8_t RoundToByte(double Value) { return static_cast<uint8_t>(std::clamp(std::floor(Value + 0.5), 0.0, 255.0)); }

}  // namespace

FLumivalePlacedLogo FLumivaleLogoStamp::Place(const FLumivaleLogoStamp& Stamp, int32_t Width, int32_t Height) {
  FLumivalePlacedLogo Placed;
  const int32_t W = Stamp.Width, H = Stamp.Height;
  if (Width <= 0 || Height <= 0 || W <= 0 || H <= 0 || static_cast<uint64_t>(W) * static_cast<uint64_t>(H) != Stamp.Pixels.size()) {
    return Placed;
  }
  const FLumivalePictureLogo& Look = Stamp.Look;
  // The smaller scale wins, so the logo keeps its proportions and stays within both shares. A 400
  // x 100 logo in a 1920 x 1080 picture with shares of 0.2 of the width and 0.1 of the height gets
  // min(1.08, 0.96) = 0.96, so 384 x 96.
  const double Scale = std::min(Height * static_cast<double>(Look.HeightShare) / H, Width * static_cast<double>(Look.WidthShare) / W);
  if (!std::isfinite(Scale)) return Placed;
  // Shares come from the model's file; keep every size within the picture before it becomes an
  // integer, so nonsense fails the fit below instead of overflowing.
  const double Limit = 4.0 * std::max(Width, Height);
  const int32_t LogoHeight = std::max(1, FMath::RoundHalfUp(std::min(H * Scale, Limit)));
  const int32_t LogoWidth = std::max(1, FMath::RoundHalfUp(std::min(W * Scale, Limit)));
  const int32_t Padding = FMath::RoundHalfUp(std::clamp(LogoHeight * static_cast<double>(Look.PlatePaddingShare), 0.0, Limit));
  const int32_t PlateWidth = LogoWidth + 2 * Padding;
  const int32_t PlateHeight = LogoHeight + 2 * Padding;
  const int32_t Margin = FMath::RoundHalfUp(std::clamp(Width * static_cast<double>(Look.MarginShare), 0.0, Limit));
  // Continuing with the 384 x 96 logo, padding 24 and margin 38 give a 432 x 144 plate at X =
  // 1450, Y = 898.
  const int32_t PlateX = Width - PlateWidth - Margin;
  const int32_t PlateY = Height - PlateHeight - Margin;
  if (PlateX < 0 || PlateY < 0) return Placed;

  Placed.PlateX = PlateX;
  Placed.PlateY = PlateY;
  Placed.PlateWidth = PlateWidth;
  Placed.PlateHeight = PlateHeight;
  // A radius beyond half the plate's smaller side would bend the corners into each other.
  const int32_t Radius = FMath::RoundHalfUp(PlateHeight * std::clamp(static_cast<double>(Look.PlateRadiusShare), 0.0, 0.5));
  Placed.PlateRadius = std::min(Radius, std::min(PlateWidth, PlateHeight) / 2);
  Placed.LogoX = PlateX + Padding;
  Placed.LogoY = PlateY + Padding;
  Placed.LogoWidth = LogoWidth;
  Placed.LogoHeight = LogoHeight;
  Placed.Pixels = ResizeColors(Stamp.Pixels, W, H, LogoWidth, LogoHeight);
  if (Placed.Pixels.empty()) return FLumivalePlacedLogo();

  if (Look.bTinted) {
    // Tested on the scaled pixels. Tinting turns the colours white and leaves alpha alone, so the
    // shape survives; an opaque logo would become a plain white box.
    const bool bHasTransparency =
        std::any_of(Placed.Pixels.begin(), Placed.Pixels.end(), [](const FColor& C) { return C.A < OpaqueAlphaFloor; });
    if (bHasTransparency) {
      for (FColor& C : Placed.Pixels) C.B = C.G = C.R = 255;
    }
  }
  Placed.LogoOpacity = std::clamp(Look.Opacity, 0.0f, 1.0f);
  Placed.PlateOpacity = std::clamp(Look.PlateOpacity, 0.0f, 1.0f);
  Placed.bValid = true;
  return Placed;
}

void StampLogo(std::span<uint8_t> Pixels, int32_t RowBytes, const FLumivalePlacedLogo& Placed) {
  if (!Placed.bValid || RowBytes <= 0) return;

  // The plate goes first, since the logo is blended over the darkened pixels.
  if (Placed.PlateOpacity > 0) {
    const double R = Placed.PlateRadius;
    for (int32_t I = 0; I < Placed.PlateHeight; ++I) {
      for (int32_t J = 0; J < Placed.PlateWidth; ++J) {
        double Coverage = 1;
        if (R > 0) {
          const double Y = I + 0.5, X = J + 0.5;
          // Dx and Dy measure from the pixel's centre to the plate's inner rectangle, inset by R;
          // along straight edges one of them is 0. With R = 8, pixel (0, 0) is 10.6 away and gets
          // 0, while pixel (2, 2) is 7.78 away and gets 0.72, which smooths the corner. R must not
          // exceed half of either side, or std::clamp gets reversed limits; Place ensures this.
          const double Dy = Y - std::clamp(Y, R, Placed.PlateHeight - R);
          const double Dx = X - std::clamp(X, R, Placed.PlateWidth - R);
          Coverage = std::clamp(R + 0.5 - std::sqrt(Dx * Dx + Dy * Dy), 0.0, 1.0);
        }
        const double Darkening = Placed.PlateOpacity * Coverage;
        if (Darkening <= 0) continue;
        uint8_t* Pixel = PixelAt(Pixels, RowBytes, Placed.PlateX + J, Placed.PlateY + I);
        if (!Pixel) continue;
        // Fades towards black: a channel of 200 at a darkening of 0.25 becomes 150.
        for (int Channel = 0; Channel < 3; ++Channel) Pixel[Channel] = RoundToByte(Pixel[Channel] * (1.0 - Darkening));
      }
    }
  }

  if (Placed.Pixels.size() != static_cast<size_t>(Placed.LogoWidth) * static_cast<size_t>(Placed.LogoHeight)) return;
  for (int32_t I = 0; I < Placed.LogoHeight; ++I) {
    for (int32_t J = 0; J < Placed.LogoWidth; ++J) {
      const FColor& Source = Placed.Pixels[static_cast<size_t>(I) * Placed.LogoWidth + J];
      // The source colours are not premultiplied. A white pixel with alpha 255 at opacity 0.5 over
      // a channel of 100 gives 177.5, stored as 178.
      const double Alpha = Source.A * static_cast<double>(Placed.LogoOpacity) / 255.0;
      if (Alpha <= 0) continue;
      uint8_t* Pixel = PixelAt(Pixels, RowBytes, Placed.LogoX + J, Placed.LogoY + I);
      if (!Pixel) continue;
      const uint8_t Channels[3] = {Source.B, Source.G, Source.R};
      for (int Channel = 0; Channel < 3; ++Channel) {
        Pixel[Channel] = RoundToByte(Pixel[Channel] + (Channels[Channel] - Pixel[Channel]) * Alpha);
      }
    }
  }
}
