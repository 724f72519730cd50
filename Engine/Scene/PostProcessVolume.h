#pragma once
// An actor that lays post-process settings over every view of the world (an unbound volume; no
// other shape is needed here). A blend weight of 0 takes it out; any other applies it whole.
// Game thread only.
#include "Scene/PostProcessComponent.h"
#include "World/Actor.h"

class APostProcessVolume : public AActor {
 public:
  APostProcessVolume() { Post = CreateComponent<UPostProcessComponent>("PostProcess"); }

  FPostProcessSettings& Settings() { return Post->Settings; }
  void SetPriority(float Priority) { Post->Priority = Priority; }
  void SetBlendWeight(float Weight) {
    BlendWeight = Weight;
    Post->bEnabled = Weight > 0.0f;
  }
  float GetBlendWeight() const { return BlendWeight; }

  bool bUnbound = true;

 private:
  UPostProcessComponent* Post = nullptr;
  float BlendWeight = 1.0f;
};
