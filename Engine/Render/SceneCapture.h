#pragma once
// Off-screen pictures of the world from a camera of their own: a render target that keeps the
// last picture in memory, the capture component that draws into it on demand (never on its own
// here) with its own field of view, components left out of its view and post-process values
// laid over the view's, and the actor that carries it. Each capture meters its own view at once,
// so a camera that jumps between places shows each with its own exposure. Needs the game
// viewport's renderer; without one a capture leaves the target as it was. Game thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Math.h"
#include "Scene/PostProcessSettings.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

class UPrimitiveComponent;

// A picture the capture draws into: BGRA, rows top first; Revision moves with every capture.
class UTextureRenderTarget2D : public UObject {
 public:
  UTextureRenderTarget2D(int32_t Width, int32_t Height) : SizeX(Width), SizeY(Height) {}
  int32_t SizeX = 0;
  int32_t SizeY = 0;
  std::vector<FColor> Pixels;
  uint64_t Revision = 0;
};

enum class ESceneCaptureSource : uint8_t {
  FinalColorLDR,  // the tone-mapped 8-bit colour, as the view shows it
};

class USceneCaptureComponent2D : public USceneComponent {
 public:
  // Draws the world from the owner's place and rotation into TextureTarget now. False when there
  // is no target, no owner or no renderer to draw with.
  bool CaptureScene();

  std::shared_ptr<UTextureRenderTarget2D> TextureTarget;
  float FOVAngle = 90.0f;  // horizontal, degrees
  std::vector<const UPrimitiveComponent*> HiddenComponents;
  FPostProcessSettings PostProcessSettings;
  float PostProcessBlendWeight = 0.0f;  // above 0: the settings are laid over the view's
  bool bCaptureEveryFrame = false;  // only false is supported: captures are asked for
  bool bCaptureOnMovement = false;
  ESceneCaptureSource CaptureSource = ESceneCaptureSource::FinalColorLDR;
};

class ASceneCapture2D : public AActor {
 public:
  ASceneCapture2D() { Capture = CreateComponent<USceneCaptureComponent2D>("Capture"); }
  USceneCaptureComponent2D& GetCaptureComponent() { return *Capture; }

 private:
  USceneCaptureComponent2D* Capture = nullptr;
};
