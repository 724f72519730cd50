/*
 * Allocates a render target's single pixel level and fills it with what a capture component sees.
 * The level must exist before CaptureScene runs, since the capture takes its size from the target
 * and copies into level 0.
 */
#include "Render/SceneCaptureComponent2D.h"

#include <cstring>

#include "Render/SceneViewport.h"
#include "Scene/PrimitiveComponent.h"

void UTextureRenderTarget2D::InitAutoFormat(int32_t SizeX, int32_t SizeY) {
  PixelFormat = EPixelFormat::PF_B8G8R8A8;
  SRGB = true;
  AddressX = AddressY = ETextureAddress::Clamp;
  Mips.clear();
  FTexture2DMipMap Level;
  // Sizes below 1 are raised to 1, so the level always holds at least one pixel.
  Level.SizeX = std::max(SizeX, 1);
  Level.SizeY = std::max(SizeY, 1);
  Level.Pixels.assign(static_cast<std::size_t>(Level.SizeX) * Level.SizeY * 4, 0);
  Mips.push_back(std::move(Level));
  UpdateResource();
}

bool USceneCaptureComponent2D::CaptureScene() {
  FSceneViewport* Viewport = FSceneViewport::Get();
  if (!TextureTarget || TextureTarget->Mips.empty() || !Viewport || !Viewport->GetWorld()) return false;
  FSceneView View;
  View.ViewLocation = GetComponentLocation();
  View.ViewRotation = GetComponentRotation();
  View.FieldOfViewDegrees = FOVAngle;
  // The list holds weak pointers, so parts that are gone by now are skipped.
  for (const auto& Hidden : HiddenComponents)
    if (const UPrimitiveComponent* Part = Hidden.Get()) View.HiddenComponents.insert(Part);
  if (PostProcessBlendWeight > 0) View.PostProcess.OverrideWith(PostProcessSettings);
  // Reset before the draw and not after it, so GetViewState can still read this capture's
  // measurements.
  if (!bAlwaysPersistRenderingState) ViewState.Reset();
  const int32_t Width = TextureTarget->GetSizeX(), Height = TextureTarget->GetSizeY();
  const std::vector<FColor> Pixels = Viewport->CaptureView(View, Width, Height, &ViewState);
  // The copy below relies on this exact count; a failed capture returns before the target is
  // touched.
  if (Pixels.size() != static_cast<std::size_t>(Width) * Height) return false;
  bHasViewState = true;
  std::memcpy(TextureTarget->Mips[0].Pixels.data(), Pixels.data(), Pixels.size() * 4);
  TextureTarget->UpdateResource();
  return true;
}

const FSceneViewState* USceneCaptureComponent2D::GetViewState(int32_t Index) const {
  return Index == 0 && bHasViewState ? &ViewState : nullptr;
}
