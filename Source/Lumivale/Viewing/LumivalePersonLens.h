#pragma once
// The person's lens: which camera settings are shown, how the field of view blends between the
// scene's settings and a shot's (with a transition, or on its own over 0.6 s), and the field of
// view that reaches the camera. Tangents are of half the vertical angle. Game thread only.
#include "Character/PlayerCameraManager.h"
#include "Core/Math.h"
#include "Scene/LumivaleCameraSettings.h"

// An optional point the view looks at (a shot's target).
struct FLumivaleLookTarget {
  FVector Point;
  bool bHasTarget = false;
  bool operator==(const FLumivaleLookTarget&) const = default;
};

class FLumivalePersonLens {
 public:
  static constexpr float TimedBlendSeconds = 0.6f;

  // The tangent shown now for a viewport aspect: the target of the current settings (or the
  // camera's own lens), blended from where the last blend started.
  float GetBlendedTanHalfVertical(float Aspect) const;
  // The tangent of the camera's own field of view for that aspect.
  float GetOwnTanHalfVertical(float Aspect) const;
  bool IsBlendDone() const { return BlendAlpha >= 1.0f; }
  // The horizontal field of view shown (90 in the plain scene view without a field of view).
  float GetViewFov(float Aspect) const;

  // Starts a blend from the view now shown (for Aspect) to Settings.
  void StartLensBlend(const FCameraSettings& Settings, const FLumivaleLookTarget& Look, bool bInReturning, float Aspect);
  // The timed blend's step; nothing unless it runs.
  void AdvanceTimedBlend(float DeltaSeconds);
  // A blend that stands part way and is not timed becomes timed from where it stands.
  void ContinueAsTimedBlend();
  void SetSceneLens(const FCameraSettings& Settings, bool bImmediately, float Aspect);
  void HoldLens(const FCameraSettings& Settings, const FLumivaleLookTarget& Look);
  // Back to the scene's settings over the timed blend, unless a plain scene view already shows.
  void ReturnToSceneLens(float Aspect);

  // The camera's own values, read once from the camera manager; then each frame either the own
  // values or the blended field of view at the viewport's aspect are written back.
  void ApplyFov(FPlayerCameraManager& Camera, EAspectRatioAxisConstraint AxisConstraint, float ViewportAspect);

  float BlendStart = 0.0f;
  FCameraSettings Current;
  FLumivaleLookTarget CurrentLook;
  float BlendAlpha = 1.0f;
  bool bReturning = false;
  float ReturnElapsed = 0.0f;
  FCameraSettings Scene;
  bool bHolding = false;
  bool bCameraCaptured = false;
  float OwnFov = 90.0f;
  float OwnAspect = 4.0f / 3.0f;
  // 0 keeps the horizontal angle, 1 the vertical, 2 the major axis.
  uint8_t AxisRule = 1;
};
