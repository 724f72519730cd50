#pragma once
// Picture bytes from the platform (tile previews, demo pictures, the brand mark, capture logos)
// turned into textures or BGRA pixels. Safe for untrusted bytes: a broken or oversized picture
// gives nothing. Any thread; the texture is a new transient object owned by the caller.
#include <cstdint>
#include <memory>
#include <vector>

class UTexture2D;

// PNG, JPEG and WebP (told by their headers) into an sRGB BGRA texture; null when the bytes are
// no picture or too large.
std::shared_ptr<UTexture2D> DecodePicture(const std::vector<uint8_t>& Bytes);

// The same decoding into one 32-bit BGRA value a pixel, rows top to bottom; false (and empty
// outputs) when the bytes are no picture.
bool DecodePicturePixels(const std::vector<uint8_t>& Bytes, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height);
