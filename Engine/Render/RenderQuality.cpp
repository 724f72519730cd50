/*
 * Takes a snapshot of the renderer's console variables as one FRenderQuality. The variables are
 * objects at namespace scope, so they are constructed with their defaults during static
 * initialisation, and FromConsoleVariables reads them afresh on each call. Nothing is cached here,
 * so a changed variable shows in the next snapshot and not in one already taken.
 */
#include "Render/RenderQuality.h"

#include <algorithm>

#include "Console/ConsoleVariables.h"

namespace {
// Registered here, by the renderer that reads them; the defaults are the renderer's own look.
const FAutoConsoleVariable CVarShadowMaxResolution("r.Shadow.MaxResolution", "1024", "Shadow-map texels a side (256 to 4096)");
const FAutoConsoleVariable CVarShadowDistanceScale("r.Shadow.DistanceScale", "1", "Scale of the shadows' reach around the eye");
const FAutoConsoleVariable CVarMsaaCount("r.MSAACount", "1", "Samples a pixel of the scene (1, 2, 4 or 8)");
const FAutoConsoleVariable CVarViewDistanceScale("r.ViewDistanceScale", "1", "Scale of every component's draw distance");
const FAutoConsoleVariable CVarTonemapperQuality("r.Tonemapper.Quality", "1", "0: tone curve only; 1: with colour grading and vignette");
const FAutoConsoleVariable CVarStreamingMipBias("r.Streaming.MipBias", "0", "Finest mip levels left out of every texture (0 to 4)");
const FAutoConsoleVariable CVarMaxAnisotropy("r.MaxAnisotropy", "8", "Texture anisotropy (1 to 16)");
const FAutoConsoleVariable CVarScreenPercentage("r.ScreenPercentage", "100", "Share of the output resolution the scene is drawn at (10 to 100)");
const FAutoConsoleVariable CVarDynamicResolution("r.DynamicRes.OperationMode", "0", "0: the screen percentage stays where it is set");

// Doubles from 1 while the next power still fits: 1500 gives 1024, 3 gives 2, and a value below 1
// gives 1. Value must stay below 2^30, or the doubling overflows; the callers clamp first.
int32_t PowerOfTwoAtMost(int32_t Value) {
  int32_t Power = 1;
  while (Power * 2 <= Value) Power *= 2;
  return Power;
}
}  // namespace

FRenderQuality FRenderQuality::FromConsoleVariables() {
  FRenderQuality Quality;
  // Both limits are powers of two, so rounding down after the clamp cannot leave the range: 3000
  // becomes 2048, and 100 becomes 256.
  Quality.ShadowMapSize = PowerOfTwoAtMost(std::clamp(CVarShadowMaxResolution->GetInt(), 256, 4096));
  Quality.ShadowDistanceScale = std::clamp(CVarShadowDistanceScale->GetFloat(), 0.1f, 4.0f);
  // Rounded down as well: 6 gives 4 samples.
  Quality.MsaaSamples = PowerOfTwoAtMost(std::clamp(CVarMsaaCount->GetInt(), 1, 8));
  Quality.ViewDistanceScale = std::clamp(CVarViewDistanceScale->GetFloat(), 0.1f, 10.0f);
  Quality.bColourGrading = CVarTonemapperQuality->GetInt() > 0;
  Quality.TextureMipBias = std::clamp(CVarStreamingMipBias->GetInt(), 0, 4);
  Quality.MaxAnisotropy = std::clamp(CVarMaxAnisotropy->GetFloat(), 1.0f, 16.0f);
  Quality.ScreenPercentage = std::clamp(CVarScreenPercentage->GetFloat(), 10.0f, 100.0f);
  return Quality;
}
