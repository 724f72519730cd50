#pragma once
// Scene captures: a component that draws the world from its own place into a render target on
// demand, with its own exposure (a view state it may keep between captures) and its own list of
// parts left out. The picture is drawn by the application's renderer; where the application
// cannot render (no viewport), capturing does nothing. Game thread only.
#include <memory>
#include <vector>

#include "Render/SceneView.h"
#include "Scene/PostProcessSettings.h"
#include "Scene/Texture2D.h"
#include "World/SceneComponent.h"

class UPrimitiveComponent;

// A picture the renderer draws into: one BGRA level the size it was made with.
class UTextureRenderTarget2D : public UTexture2D {
 public:
  // The engine's automatic format: 8-bit BGRA here. The pixels start black.
  void InitAutoFormat(int32_t SizeX, int32_t SizeY);
};

enum class ESceneCaptureSource : uint8_t { SCS_SceneColorHDR, SCS_FinalColorLDR };

class USceneCaptureComponent2D : public USceneComponent {
 public:
  bool bCaptureEveryFrame = true;
  bool bCaptureOnMovement = true;
  // Keep the view state (and with it the eye adaptation) from one capture to the next.
  bool bAlwaysPersistRenderingState = false;
  ESceneCaptureSource CaptureSource = ESceneCaptureSource::SCS_FinalColorLDR;
  float FOVAngle = 90.0f;  // horizontal, degrees
  std::shared_ptr<UTextureRenderTarget2D> TextureTarget;
  FPostProcessSettings PostProcessSettings;  // laid over the view's where their flags are set
  float PostProcessBlendWeight = 1.0f;
  std::vector<TWeakObjectPtr<UPrimitiveComponent>> HiddenComponents;

  // Draws the world into TextureTarget now; false (the target untouched) without a target,
  // a world or an application that can render.
  bool CaptureScene();
  // The kept view state: its eye adaptation's measurements. Null before the first capture.
  const FSceneViewState* GetViewState(int32_t Index) const;

 private:
  FSceneViewState ViewState;
  bool bHasViewState = false;
};
