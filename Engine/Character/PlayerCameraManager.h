#pragma once
// The camera of a player: its own field of view and aspect, the pitch limits of looking, and
// the view it gives the renderer. Fields of view here are horizontal, in degrees; the axis rule
// says which angle a viewport of another shape keeps.
#include <algorithm>
#include <cmath>

#include "Core/Math.h"

// Which angle stays when the viewport's shape differs from the camera's aspect.
enum class EAspectRatioAxisConstraint : uint8_t {
  AspectRatio_MaintainYFOV,  // the vertical angle (of FOV at the camera's aspect) stays
  AspectRatio_MaintainXFOV,  // the horizontal angle FOV stays
  AspectRatio_MajorAxisFOV,  // the horizontal angle for wide viewports, the vertical for tall ones
};

// What one frame's view is: where the eye is, where it looks, and its lens.
struct FMinimalViewInfo {
  FVector Location;
  FRotator Rotation;
  float FOV = 90.0f;
  float AspectRatio = 4.0f / 3.0f;
  EAspectRatioAxisConstraint AxisConstraint = EAspectRatioAxisConstraint::AspectRatio_MaintainXFOV;

  // The tangents of half the horizontal and vertical angles shown in a viewport of the given
  // width / height.
  void GetTanHalfFov(double ViewportAspect, double& OutTanHalfX, double& OutTanHalfY) const {
    const double Aspect = std::max(ViewportAspect, 0.0001);
    const double TanHalf = std::tan(DegreesToRadians(std::clamp(double(FOV), 0.001, 179.0)) * 0.5);
    const bool bKeepVertical = AxisConstraint == EAspectRatioAxisConstraint::AspectRatio_MaintainYFOV ||
                               (AxisConstraint == EAspectRatioAxisConstraint::AspectRatio_MajorAxisFOV && Aspect < 1.0);
    if (bKeepVertical) {
      OutTanHalfY = TanHalf / std::max(double(AspectRatio), 0.0001);
      OutTanHalfX = OutTanHalfY * Aspect;
    } else {
      OutTanHalfX = TanHalf;
      OutTanHalfY = TanHalf / Aspect;
    }
  }
};

struct FPlayerCameraManager {
  // A fade of the view to a colour: from FromAlpha to ToAlpha over Seconds; held at the end when
  // asked, else it ends there. The view is drawn with FadeColor laid over it at GetFadeAmount.
  void StartCameraFade(float FromAlpha, float ToAlpha, float Seconds, const FLinearColor& Color, bool bFadeAudio = false,
                       bool bHoldWhenFinished = false) {
    (void)bFadeAudio;  // the application has no sound
    bFading = true;
    FadeFrom = FromAlpha;
    FadeTo = ToAlpha;
    FadeSeconds = std::max(Seconds, 0.0f);
    FadeElapsed = 0;
    FadeColor = Color;
    bHoldFade = bHoldWhenFinished;
  }
  void StopCameraFade() {
    bFading = false;
    FadeElapsed = 0;
  }
  // Moves a running fade on; called once a frame by the player's control.
  void UpdateFade(float DeltaSeconds) {
    if (!bFading) return;
    FadeElapsed += std::max(DeltaSeconds, 0.0f);
    if (FadeElapsed >= FadeSeconds && !bHoldFade) bFading = false;
  }
  bool IsFading() const { return bFading; }
  float GetFadeAmount() const {
    if (!bFading) return 0.0f;
    const float T = FadeSeconds > 0 ? std::min(FadeElapsed / FadeSeconds, 1.0f) : 1.0f;
    return FadeFrom + (FadeTo - FadeFrom) * T;
  }
  FLinearColor FadeColor = FLinearColor(0, 0, 0, 1);

  float DefaultFOV = 90.0f;
  float DefaultAspectRatio = 4.0f / 3.0f;
  // Looking up and down stops short of the vertical, so the view never turns over.
  float ViewPitchMin = -89.0f;
  float ViewPitchMax = 89.0f;

 private:
  bool bFading = false;
  bool bHoldFade = false;
  float FadeFrom = 0, FadeTo = 0, FadeSeconds = 0, FadeElapsed = 0;
};
