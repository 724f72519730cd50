#pragma once
// The sky's light on the scene: its Intensity scales the sky's ambient light (1 is the sky's own
// brightness). Game thread only.
#include "World/SceneComponent.h"

class USkyLightComponent : public USceneComponent {
 public:
  float Intensity = 1.0f;
  bool bRealTimeCapture = false;
  // When false the ground below the horizon lights the scene from beneath too.
  bool bLowerHemisphereIsBlack = true;
  void SetIntensity(float NewIntensity) {
    if (Intensity == NewIntensity) return;
    Intensity = NewIntensity;
    MarkRenderStateDirty();
  }
};
