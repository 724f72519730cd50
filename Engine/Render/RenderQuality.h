#pragma once
// What the renderer spends on a frame, read from the engine's console variables (which the
// scalability levels set): the sun's shadow-map size and reach, multisampling, how far
// components with a draw distance are drawn, colour grading, texture detail and the share of
// the output resolution the scene is drawn at. Values outside what the renderer can use are
// clamped, since the variables may come from a server. Game thread only.
#include <cstdint>

struct FRenderQuality {
  int32_t ShadowMapSize = 1024;     // "r.Shadow.MaxResolution": texels a side (twice that for pictures 2000 wide and more)
  float ShadowDistanceScale = 1.0f; // "r.Shadow.DistanceScale": the shadows' reach around the eye
  int32_t MsaaSamples = 1;          // "r.MSAACount": samples a pixel of the scene
  float ViewDistanceScale = 1.0f;   // "r.ViewDistanceScale": multiplies every component's draw distance
  bool bColourGrading = true;       // "r.Tonemapper.Quality" above 0: saturation, contrast and vignette
  int32_t TextureMipBias = 0;       // "r.Streaming.MipBias": the finest mip levels left out of every texture
  float MaxAnisotropy = 8.0f;       // "r.MaxAnisotropy": texture filtering at grazing angles
  float ScreenPercentage = 100.0f;  // "r.ScreenPercentage": the scene is drawn at this share and scaled up

  static FRenderQuality FromConsoleVariables();
  bool operator==(const FRenderQuality&) const = default;
};
