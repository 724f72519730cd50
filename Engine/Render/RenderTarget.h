#pragma once
// An off-screen picture the renderer draws into: a colour texture with an optional depth
// buffer. Needs the current render context; destroyed on its thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Math.h"

enum class ERenderTargetFormat {
  Color8,     // 8-bit sRGB-encoded colour with alpha: what is shown, captured and read back
  Linear16F,  // half floats in linear light: the scene before exposure and tone mapping
};

class FRenderTarget {
 public:
  // Null when the driver refuses the size or format.
  static std::unique_ptr<FRenderTarget> Create(int32_t Width, int32_t Height, ERenderTargetFormat Format, bool bWithDepth);
  // A target of several samples a pixel with a depth buffer; it has no texture and is shown by
  // resolving it into a target of the same size. Samples are capped to what the driver offers.
  static std::unique_ptr<FRenderTarget> CreateMultisampled(int32_t Width, int32_t Height, ERenderTargetFormat Format, int32_t Samples);
  ~FRenderTarget();
  FRenderTarget(const FRenderTarget&) = delete;
  FRenderTarget& operator=(const FRenderTarget&) = delete;

  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  FIntPoint GetSize() const { return {Width, Height}; }
  uint32_t GetFramebuffer() const { return Framebuffer; }
  uint32_t GetColorTexture() const { return ColorTexture; }
  // 1 for a plain target.
  int32_t GetSamples() const { return Samples; }
  // Averages this target's samples into Target's colour (same size).
  void ResolveInto(const FRenderTarget& Target) const;

  // Binds the target for drawing, with the viewport covering it.
  void Bind() const;

  // The pixels as BGRA, rows top first. Waits for the GPU: for one-off pictures, not per frame
  // (FReadbackRing reads frames without waiting).
  std::vector<FColor> ReadPixels() const;

  // Draws the part (U, V, UWidth, VHeight; texture coordinates, V from the top) of Source over the
  // whole of this target, sampled bilinearly with the edges clamped.
  void DrawScaledFrom(const FRenderTarget& Source, double U, double V, double UWidth, double VHeight);

 private:
  FRenderTarget() = default;
  int32_t Width = 0, Height = 0;
  int32_t Samples = 1;
  uint32_t Framebuffer = 0, ColorTexture = 0, DepthBuffer = 0, ColorBuffer = 0;
};
