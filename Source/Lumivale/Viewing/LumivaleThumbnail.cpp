/*
 * Scales pixel images through the byte-based image resizer, copying the pixels into plain bytes
 * and back, and builds fully opaque thumbnails on top of that.
 */
#include "Viewing/LumivaleThumbnail.h"

#include <cstring>

#include "Image/ImageResize.h"

static_assert(sizeof(FColor) == 4, "FColor is one BGRA pixel");

std::vector<FColor> ResizeColors(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height, int32_t OutWidth, int32_t OutHeight) {
  // The product is taken in 64 bits because 70000 by 70000 overflows 32. A size that does not
  // match the pixels gives an empty image.
  if (Width <= 0 || Height <= 0 || static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) != Pixels.size()) return {};
  std::vector<uint8_t> Bytes(Pixels.size() * 4);
  std::memcpy(Bytes.data(), Pixels.data(), Bytes.size());
  const std::vector<uint8_t> Resized = FImageResize::ResizeBGRA(Bytes, Width, Height, OutWidth, OutHeight, false, EResizeFilter::Default, 0);
  std::vector<FColor> Out(Resized.size() / 4);
  if (!Out.empty()) std::memcpy(Out.data(), Resized.data(), Out.size() * 4);
  return Out;
}

std::vector<FColor> MakeThumbnail(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height) {
  std::vector<FColor> Thumbnail = ResizeColors(Pixels, Width, Height, ThumbnailWidth, ThumbnailHeight);
  for (FColor& Pixel : Thumbnail) Pixel.A = 255;
  return Thumbnail;
}
