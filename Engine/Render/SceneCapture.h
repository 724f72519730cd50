#pragma once
// The actor that carries a scene capture component: a camera of its own in the world.
#include "Render/SceneCaptureComponent2D.h"
#include "World/Actor.h"

class ASceneCapture2D : public AActor {
 public:
  ASceneCapture2D() { Capture = CreateComponent<USceneCaptureComponent2D>("Capture"); }
  USceneCaptureComponent2D& GetCaptureComponent() { return *Capture; }

 private:
  USceneCaptureComponent2D* Capture = nullptr;
};
