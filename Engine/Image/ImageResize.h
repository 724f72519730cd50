#pragma once
// Resizes 8-bit BGRA pixels. Colour pictures are filtered in linear light (sRGB in and out),
// data pictures (normals, roughness) as they are; alpha is always linear. At the edges the
// filter repeats the picture across the sides named in the wrap flags and clamps elsewhere.
// Thread-safe: no shared state beyond constant tables.
#include <cstdint>
#include <vector>

enum class EResizeFilter : uint8_t {
  Default,  // a tent that widens with the reduction: smooth, no aliasing
  Box,      // the average of the covered pixels: exact for halving
};

namespace ResizeWrapFlags {
inline constexpr int32_t RepeatX = 64;   // across the left and right edges
inline constexpr int32_t RepeatY = 128;  // across the top and bottom edges
}  // namespace ResizeWrapFlags

class FImageResize {
 public:
  // Source must hold SrcWidth * SrcHeight * 4 bytes; every size must be at least 1. Answers
  // DstWidth * DstHeight * 4 bytes (empty when a size is not positive or the source is short).
  static std::vector<uint8_t> ResizeBGRA(const std::vector<uint8_t>& Source, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth,
                                         int32_t DstHeight, bool bSRGB, EResizeFilter Filter, int32_t WrapFlags);

  // The next mip level: every side longer than one pixel halved by averaging pairs of pixels,
  // two source rows at a time and with no scratch buffer; the result equals ResizeBGRA's Box
  // filter. Each side must be even or 1 (and not both 1), Source must hold SrcWidth *
  // SrcHeight * 4 bytes. Out is resized (keeping its storage) to the halved size; false, and
  // Out untouched, when the sizes do not qualify.
  [[nodiscard]] static bool HalveBGRA(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight, bool bSRGB, std::vector<uint8_t>& Out);
  // Rows [FirstRow, EndRow) of the same halving into Out, which holds the whole halved picture
  // already, so that the rows of a large level can be shared among threads. False, and Out
  // untouched, when the sizes do not qualify or the rows lie outside the halved picture.
  [[nodiscard]] static bool HalveBGRARows(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight, bool bSRGB, uint8_t* Out, int32_t FirstRow,
                                          int32_t EndRow);
  // The halved size of a side (each side of a level at least 1).
  static int32_t HalvedSide(int32_t Side) { return Side > 1 ? Side / 2 : 1; }
  // The standard sRGB decoding of one byte, and the byte of a linear value (0..1, rounded).
  static float SrgbToLinear(uint8_t Byte);
  static uint8_t LinearToSrgb(float Linear);
};
