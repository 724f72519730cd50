#pragma once
// The decoded logo and its placement in one picture size; stamping it into BGRA pixels.
#include <cstdint>
#include <span>
#include <vector>

#include "Core/Math.h"
#include "Viewing/LumivalePictureLogo.h"

// The logo fitted to one picture size. Coordinates are pixels from the top-left corner.
struct FLumivalePlacedLogo {
  std::vector<FColor> Pixels;  // the scaled logo, LogoWidth x LogoHeight, BGRA
  int32_t LogoX = 0, LogoY = 0, LogoWidth = 0, LogoHeight = 0;
  float LogoOpacity = 0;
  int32_t PlateX = 0, PlateY = 0, PlateWidth = 0, PlateHeight = 0, PlateRadius = 0;
  float PlateOpacity = 0;
  bool bValid = false;
};

// Shared by pictures and videos; the game mode replaces a stamp instead of changing it, so other
// threads may read one freely once it was handed over.
struct FLumivaleLogoStamp {
  std::vector<FColor> Pixels;  // 8-bit BGRA, rows top first
  int32_t Width = 0;
  int32_t Height = 0;
  FLumivalePictureLogo Look;

  // The logo fitted into the bottom-right corner of a Width x Height picture. Not valid when a
  // size is not above 0, the stamp's pixels do not match its size, or the plate with its margin
  // does not fit into the picture. Safe for any stamp.
  static FLumivalePlacedLogo Place(const FLumivaleLogoStamp& Stamp, int32_t Width, int32_t Height);
};

// Draws the plate and the logo into BGRA pixels in place (rows RowBytes apart); alpha stays.
// Writes stay inside Pixels and inside each row whatever the placement says.
void StampLogo(std::span<uint8_t> Pixels, int32_t RowBytes, const FLumivalePlacedLogo& Placed);
