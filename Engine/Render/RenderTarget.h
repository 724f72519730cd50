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
  ~FRenderTarget();
  FRenderTarget(const FRenderTarget&) = delete;
  FRenderTarget& operator=(const FRenderTarget&) = delete;

  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  FIntPoint GetSize() const { return {Width, Height}; }
  uint32_t GetFramebuffer() const { return Framebuffer; }
  uint32_t GetColorTexture() const { return ColorTexture; }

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
  uint32_t Framebuffer = 0, ColorTexture = 0, DepthBuffer = 0;
};
