/*
 * Draws the world from the owning actor's place through the application's viewport and stores the
 * pixels in the texture target.
 */
#include "Render/SceneCapture.h"

#include "Render/SceneView.h"
#include "Render/SceneViewport.h"

bool USceneCaptureComponent2D::CaptureScene() {
  FSceneViewport* Viewport = FSceneViewport::Get();
  const AActor* Owner = GetOwner();
  if (!TextureTarget || !Owner || !Viewport || TextureTarget->SizeX <= 0 || TextureTarget->SizeY <= 0) return false;
  FSceneView View;
  View.ViewLocation = Owner->GetActorLocation();
  View.ViewRotation = Owner->GetActorRotation();
  View.FieldOfViewDegrees = FOVAngle;
  View.HiddenComponents.insert(HiddenComponents.begin(), HiddenComponents.end());
  if (PostProcessBlendWeight > 0) View.PostProcess.OverrideWith(PostProcessSettings);
  // Made anew for each call, so no exposure history carries over from an earlier capture.
  FSceneViewState Fresh;
  std::vector<FColor> Pixels = Viewport->CaptureView(View, TextureTarget->SizeX, TextureTarget->SizeY, &Fresh);
  if (Pixels.empty()) return false;
  // Reached only with a picture in hand: a failed capture keeps the old pixels and revision.
  TextureTarget->Pixels = std::move(Pixels);
  ++TextureTarget->Revision;
  return true;
}
