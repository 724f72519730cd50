#pragma once
// Resizing of 8-bit BGRA pictures, in the stored (sRGB) values, not in linear light.
#include <cstdint>
#include <vector>

#include "Core/Math.h"

class FImageScaler {
 public:
  // Pixels (Width x Height, rows top first) resized to OutWidth x OutHeight with a tent filter
  // that widens with the reduction, so that shrinking averages every source pixel and an equal
  // size copies the pixels unchanged. All four channels are filtered alike (alpha kept, not
  // premultiplied). Empty when a size is not above 0 or the pixels do not match the size.
  static std::vector<FColor> ScaleBgra(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height, int32_t OutWidth,
                                       int32_t OutHeight);

  // Every alpha set to 255.
  static void ForceOpaque(std::vector<FColor>& Pixels);
};
