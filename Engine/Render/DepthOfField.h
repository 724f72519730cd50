#pragma once
// The renderer's depth of field: a thin lens focused at a distance blurs each pixel of the scene
// in linear light over its circle of confusion, worked out from the pixel's depth, the focal
// distance, the f-stop, the sensor width and the view's horizontal angle. The blur gathers over a
// disc the size of that circle; a sharper thing in front of a blurred pixel keeps its edge, and
// pixels in focus stay as they are. Needs the current render context; the renderer's thread only.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "Render/GlProgram.h"

class FRenderTarget;

struct FDepthOfFieldLens {
  float FocalDistance = 0;  // cm; 0 or less: no depth of field
  float Fstop = 4.0f;
  float SensorWidth = 24.576f;  // mm
  float HorizontalFovDegrees = 90.0f;
  float NearClip = 10.0f;  // cm, of the projection the depth was drawn with
};

// The radius in pixels of the circle of confusion of a point Distance cm from the eye, in a picture
// Width pixels wide; 0 without depth of field, at most MaxBlurRadius (Width).
float CircleOfConfusionRadius(const FDepthOfFieldLens& Lens, double Distance, int32_t Width);
// The widest blur a pass draws: a modest share of the picture's width.
float MaxBlurRadius(int32_t Width);

class FDepthOfFieldPass {
 public:
  FDepthOfFieldPass() = default;
  ~FDepthOfFieldPass();
  FDepthOfFieldPass(const FDepthOfFieldPass&) = delete;
  FDepthOfFieldPass& operator=(const FDepthOfFieldPass&) = delete;

  // Blurs the colour of Scene by the depth of Drawn (the target the scene was drawn into, of the
  // same size, multisampled or not) into a picture of its own and gives its texture; 0 when the
  // lens blurs nothing here or the pass cannot run, and the scene is then shown as it is.
  GLuint Apply(const FRenderTarget& Drawn, const FRenderTarget& Scene, const FDepthOfFieldLens& Lens);

 private:
  bool Prepare(int32_t Width, int32_t Height);
  FGlProgram Program;
  bool bBuilt = false, bReady = false;
  GLuint VertexArray = 0;
  GLuint DepthTexture = 0, DepthFramebuffer = 0;
  int32_t Width = 0, Height = 0;
  std::unique_ptr<FRenderTarget> Blurred;
};
