#pragma once
// Decodes PNG, JPEG and WebP pictures into 8-bit BGRA pixels (sRGB, rows top to bottom).
// Safe for untrusted bytes: the size is read from the header and checked against the limits
// before any pixel memory is taken, and every decoder error ends in a result, never a crash.
// Thread-safe: no shared state.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class EImageFormat : uint8_t { Unknown, Png, Jpeg, Webp };

enum class EImageError : uint8_t {
  None,
  UnknownFormat,  // the bytes are none of the formats above
  Malformed,      // the header or the pixel data cannot be read
  TooLarge,       // a side or the pixel count is over the limits
};

const char* ImageErrorText(EImageError Error);

struct FImageLimits {
  int32_t MaxSide = 16384;
  uint64_t MaxPixels = uint64_t{64} * 1024 * 1024;  // 256 MiB of BGRA
};

struct FDecodedImage {
  EImageError Error = EImageError::None;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 4 bytes when Error is None
};

class FImageDecoder {
 public:
  static EImageFormat DetectFormat(const uint8_t* Bytes, std::size_t Size);
  static FDecodedImage Decode(const uint8_t* Bytes, std::size_t Size, const FImageLimits& Limits = {});
};
