#pragma once
// Post-process settings that apply to every view of the world (an unbound volume): the values
// whose override flag is set replace the view's own, components of higher Priority last.
// Game thread only.
#include "Scene/PostProcessSettings.h"
#include "World/SceneComponent.h"

class UPostProcessComponent : public USceneComponent {
 public:
  FPostProcessSettings Settings;
  float Priority = 0.0f;
  bool bEnabled = true;
};
