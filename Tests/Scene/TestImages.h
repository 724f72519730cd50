#pragma once
// Pictures made in code for the decoder and loader tests.
#include <cstdint>
#include <vector>

namespace TestImages {
// A PNG of the given BGRA pixels.
std::vector<uint8_t> EncodePng(int Width, int Height, const std::vector<uint8_t>& Bgra);
std::vector<uint8_t> EncodeJpeg(int Width, int Height, const std::vector<uint8_t>& Bgra);
std::vector<uint8_t> EncodeWebpLossless(int Width, int Height, const std::vector<uint8_t>& Bgra);
// A well-formed PNG whose header claims Width x Height pixels and whose data holds one row.
std::vector<uint8_t> PngClaiming(uint32_t Width, uint32_t Height);
// Width x Height pixels of one colour.
std::vector<uint8_t> Solid(int Width, int Height, uint8_t B, uint8_t G, uint8_t R, uint8_t A = 255);
}  // namespace TestImages
