/*
 * Blends the camera's field of view between the scene's settings and a shot's, working on tangents
 * of the half angle and converting to a horizontal angle at the end. BlendAlpha runs from
 * BlendStart to the target of Current; AdvanceTimedBlend moves it while bReturning is set,
 * otherwise the person's transition writes it. bHolding keeps a shot's settings up while the
 * scene's change underneath.
 */
#include "Viewing/LumivalePersonLens.h"

#include "Scene/LumivaleShot.h"

float FLumivalePersonLens::GetOwnTanHalfVertical(float Aspect) const {
  // Under rule 2 a square or upright viewport counts as rule 1, a wider one as rule 0.
  const bool bUseOwnAspect = AxisRule == 1 || (AxisRule == 2 && Aspect <= 1.0f);
  return FLumivaleLens::TanHalfVerticalFromHorizontal(OwnFov, OwnAspect, bUseOwnAspect, Aspect);
}

float FLumivalePersonLens::GetBlendedTanHalfVertical(float Aspect) const {
  const float Target = Current.Fov ? FLumivaleLens::TanHalfVerticalFor169Frame(*Current.Fov, Aspect) : GetOwnTanHalfVertical(Aspect);
  // A finished blend must not touch BlendStart, which SetSceneLens and HoldLens reset to 0, a
  // value without a logarithm.
  return BlendAlpha >= 1.0f ? Target : FLumivaleLens::LerpLog(BlendStart, Target, BlendAlpha);
}

float FLumivalePersonLens::GetViewFov(float Aspect) const {
  if (IsBlendDone() && !Current.Fov) return 90.0f;
  return FLumivaleLens::HorizontalFovFromTan(GetBlendedTanHalfVertical(Aspect), Aspect);
}

void FLumivalePersonLens::StartLensBlend(const FCameraSettings& Settings, const FLumivaleLookTarget& Look,
                                         bool bInReturning, float Aspect) {
  // Has to come first: it reads the old Current and BlendAlpha, so a blend started midway
  // continues from the view on screen without a jump.
  BlendStart = GetBlendedTanHalfVertical(Aspect);
  Current = Settings;
  CurrentLook = Look;
  BlendAlpha = 0.0f;
  ReturnElapsed = 0.0f;
  bReturning = bInReturning;
}

void FLumivalePersonLens::AdvanceTimedBlend(float DeltaSeconds) {
  if (!bReturning || BlendAlpha >= 1.0f) return;
  ReturnElapsed += DeltaSeconds;
  BlendAlpha = Smoothstep(ReturnElapsed / TimedBlendSeconds);
  if (ReturnElapsed >= TimedBlendSeconds) {
    BlendAlpha = 1.0f;
    bReturning = false;
  }
}

void FLumivalePersonLens::ContinueAsTimedBlend() {
  if (BlendAlpha >= 1.0f || bReturning) return;
  bReturning = true;
  ReturnElapsed = BlendAlpha * TimedBlendSeconds;
}

void FLumivalePersonLens::SetSceneLens(const FCameraSettings& Settings, bool bImmediately, float Aspect) {
  Scene = Settings;
  if (bImmediately) {
    bHolding = false;
    BlendStart = 0.0f;
    BlendAlpha = 1.0f;
    bReturning = false;
    ReturnElapsed = 0.0f;
    Current = Settings;
    CurrentLook = {};
    return;
  }
  // While a shot is held, the new scene settings are only stored; ReturnToSceneLens shows them
  // later.
  if (bHolding || Current == Scene) return;
  StartLensBlend(Scene, {}, true, Aspect);
}

void FLumivalePersonLens::HoldLens(const FCameraSettings& Settings, const FLumivaleLookTarget& Look) {
  BlendStart = 0.0f;
  BlendAlpha = 1.0f;
  bReturning = false;
  ReturnElapsed = 0.0f;
  bHolding = true;
  Current = Settings;
  CurrentLook = Look;
}

void FLumivalePersonLens::ReturnToSceneLens(float Aspect) {
  if (!bHolding && (IsBlendDone() || bReturning) && Current == Scene) return;
  bHolding = false;
  // If the held settings equal the scene's, releasing the hold is enough, unless a look target
  // still has to be dropped.
  if (Current == Scene && IsBlendDone() && !CurrentLook.bHasTarget) return;
  StartLensBlend(Scene, {}, true, Aspect);
}

void FLumivalePersonLens::ApplyFov(FPlayerCameraManager& Camera, EAspectRatioAxisConstraint AxisConstraint,
                                   float ViewportAspect) {
  // Captured once only, because the lines below overwrite DefaultFOV; a later read would take a
  // blended angle for the camera's own.
  if (!bCameraCaptured) {
    bCameraCaptured = true;
    OwnFov = Camera.DefaultFOV;
    OwnAspect = Camera.DefaultAspectRatio;
    AxisRule = AxisConstraint == EAspectRatioAxisConstraint::AspectRatio_MaintainXFOV   ? 0
               : AxisConstraint == EAspectRatioAxisConstraint::AspectRatio_MaintainYFOV ? 1
                                                                                        : 2;
  }
  if (IsBlendDone() && !Current.Fov) {
    Camera.DefaultFOV = OwnFov;
    Camera.DefaultAspectRatio = OwnAspect;
    return;
  }
  Camera.DefaultAspectRatio = ViewportAspect;
  Camera.DefaultFOV = FLumivaleLens::HorizontalFovFromTan(GetBlendedTanHalfVertical(ViewportAspect), ViewportAspect);
}
