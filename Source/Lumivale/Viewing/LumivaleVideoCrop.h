#pragma once
// The part of a view a 16:9 video shows: the centre, cropped to fill the frame, never
// letter-boxed. In texture coordinates (0..1) of the source.
#include <algorithm>
#include <cstdint>

struct FLumivaleVideoCrop {
  double U = 0, V = 0, Width = 1, Height = 1;

  static FLumivaleVideoCrop For(int32_t SourceWidth, int32_t SourceHeight) {
    constexpr double VideoAspect = 16.0 / 9.0;
    const double Aspect = static_cast<double>(SourceWidth) / std::max(SourceHeight, 1);
    if (Aspect > VideoAspect) {
      const double Share = VideoAspect / Aspect;
      return {(1 - Share) / 2, 0, Share, 1};
    }
    const double Share = Aspect / VideoAspect;
    return {0, (1 - Share) / 2, 1, Share};
  }
};
