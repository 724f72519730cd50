#pragma once
// Small copies of pictures and video frames for the interface, and resizing of colour arrays.
#include <cstdint>
#include <vector>

#include "Core/Math.h"

inline constexpr int32_t ThumbnailWidth = 480;
inline constexpr int32_t ThumbnailHeight = 270;

// Pixels resized in their stored values (not in linear light), alpha kept; empty when a size is
// not above 0 or the pixels do not match it.
std::vector<FColor> ResizeColors(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height, int32_t OutWidth, int32_t OutHeight);

// The 480 x 270 thumbnail of a picture, forced opaque; empty when the pixels do not match the size.
std::vector<FColor> MakeThumbnail(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height);
