#pragma once
// Fog that thins with height: FogDensity is the optical depth of 100 m (10,000 cm) of fog at the
// component's height, falling off by the factor e every 1000 / FogHeightFalloff cm upward; none
// nearer the camera than StartDistance. Game thread only.
#include "Core/Math.h"
#include "World/SceneComponent.h"

class UExponentialHeightFogComponent : public USceneComponent {
 public:
  float FogDensity = 0.02f;
  float FogHeightFalloff = 0.2f;
  float StartDistance = 0.0f;  // cm
  FLinearColor FogInscatteringColor{0.45f, 0.55f, 0.7f, 1.0f};

  void SetFogDensity(float Density) {
    if (FogDensity == Density) return;
    FogDensity = Density;
    MarkRenderStateDirty();
  }
  void SetStartDistance(float Distance) {
    if (StartDistance == Distance) return;
    StartDistance = Distance;
    MarkRenderStateDirty();
  }
};
