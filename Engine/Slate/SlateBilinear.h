#pragma once
// Bilinear scaling up of a premultiplied BGRA picture, giving the pixels pixman's bilinear
// filter gives with its edge pixels repeated (PAD) and a transform of a scale and an offset per
// axis, in about two thirds of its time: each destination row blends two source rows once per
// source column, and each run of pixels reading the same two columns loads their pair once.
// (pixman works out both blends for every pixel.) Positions and weights are pixman's: the
// destination pixel's centre through the transform in 16.16 fixed point, minus half a pixel,
// weights of 7 bits, the four products summed and shifted down once.
#include <cstdint>

#include <pixman.h>

struct FSlateBilinearScale {
  pixman_fixed_t ScaleX = pixman_fixed_1, ScaleY = pixman_fixed_1;
  pixman_fixed_t OffsetX = 0, OffsetY = 0;  // source position = destination position x scale + offset
};

// Fills the box (X, Y, W, H) of To. Scales above one (sampling down) belong to pixman.
void ScaleUpBilinear(const uint8_t* Source, int SourceW, int SourceH, int SourceStride, uint8_t* To, int ToStride, int X, int Y, int W, int H,
                     const FSlateBilinearScale& Scale);
