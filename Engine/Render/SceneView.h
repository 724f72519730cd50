#pragma once
// What one view of the world shows and how: the camera, the components left out of this view,
// the exposure range and the grading; and the state a view keeps from frame to frame.
#include <optional>
#include <unordered_set>

#include "Core/Math.h"
#include "Scene/PostProcessSettings.h"

class UPrimitiveComponent;

struct FSceneView {
  FVector ViewLocation;
  FRotator ViewRotation;            // looks along its +x axis
  float FieldOfViewDegrees = 90.0f; // horizontal
  float NearClipPlane = 10.0f;      // centimetres
  // Components drawn everywhere else but not in this view (a room's cut-away walls, a capture's
  // left-outs). Compared by address, valid for the call only.
  std::unordered_set<const UPrimitiveComponent*> HiddenComponents;
  // The camera's settings; the world's post-process components lay theirs over them.
  FPostProcessSettings PostProcess;
  // The sky light's strength: 1 is the sky's own brightness.
  float SkyLightIntensity = 1.0f;
  // A camera fade: FadeColor laid over the finished view at this amount (0 none, 1 all).
  float FadeAmount = 0.0f;
  FLinearColor FadeColor{0, 0, 0, 1};
};

// Kept by the owner of a view between frames: the eye adaptation. A fresh state adapts at once
// to the first frame it sees; later frames move at the settings' speeds.
class FSceneViewState {
 public:
  // The metered average luminance of the scene (cd/m2) of the last frame measured; none before
  // the first measurement reached the processor.
  std::optional<float> GetAverageLuminance() const { return AverageLuminance; }
  // The exposure value the last frame was shown with.
  float GetExposureEv100() const { return ExposureEv100; }
  bool HasHistory() const { return bHasHistory; }
  void Reset() { *this = FSceneViewState(); }
  // A state that shows a one-off picture of the same view with this state's exposure, without
  // disturbing this state's own measurements.
  FSceneViewState WithSameExposure() const {
    FSceneViewState Copy;
    Copy.AverageLuminance = AverageLuminance;
    Copy.ExposureEv100 = ExposureEv100;
    Copy.bHasHistory = bHasHistory;
    return Copy;
  }

 private:
  friend class FSceneRenderer;
  std::optional<float> AverageLuminance;
  float ExposureEv100 = 12.0f;
  bool bHasHistory = false;
  // The renderer's pending measurement of this view (a fence and a buffer), owned by it.
  uint64_t PendingMeasurement = 0;
  // Time of frames that gathered the view without drawing it, so without measuring it.
  float UnmeteredSeconds = 0;
};

// Where a world point appears in a picture of the view of the given size, in pixels from the
// top-left corner; false when it lies behind the camera. Uses the same camera as the renderer.
bool ProjectWorldToPixel(const FSceneView& View, int32_t Width, int32_t Height, const FVector& WorldPoint, FVector2D& OutPixel);
