/*
 * Connects the widget application to the engine loop and the viewport. Attach registers for input
 * and gives the viewport an image source, Paint runs one interface frame, and CurrentImage
 * describes the result. Detach undoes both links.
 */
#include "Toolkit/LumivaleInterface.h"

#include "Loop/EngineLoop.h"
#include "Render/SceneViewport.h"
#include "Slate/SlateApplication.h"

FDelegateHandle FLumivaleInterface::InputListener;

void FLumivaleInterface::Attach(FEngineLoop& Loop, FSceneViewport* Viewport) {
  FSlateApplication& App = FSlateApplication::Create();
  // The handle is shared, so a repeated Attach does not register input twice.
  if (!InputListener.IsValid()) InputListener = App.RegisterWithLoop(Loop);
  if (Viewport) Viewport->SetInterfaceSource([] { return CurrentImage(); });
}

void FLumivaleInterface::Detach(FEngineLoop& Loop, FSceneViewport* Viewport) {
  if (InputListener.IsValid()) Loop.RemoveInputListener(InputListener);
  // Cleared so that a later Attach registers again.
  InputListener = FDelegateHandle();
  if (Viewport) Viewport->SetInterfaceSource(nullptr);
}

void FLumivaleInterface::Paint(float DeltaSeconds, const FSceneViewport* Viewport) {
  if (!FSlateApplication::IsInitialized()) return;
  FSlateApplication& App = FSlateApplication::Get();
  if (Viewport) {
    const FIntPoint Size = Viewport->GetSize();
    // A viewport without area leaves the last window size in place.
    if (Size.X > 0 && Size.Y > 0) App.SetWindowSize(Size.X, Size.Y);
  }
  App.Tick(DeltaSeconds);
}

const FInterfaceImage* FLumivaleInterface::CurrentImage() {
  if (!FSlateApplication::IsInitialized()) return nullptr;
  const FSlateImage& Painted = FSlateApplication::Get().GetImage();
  if (Painted.GetRevision() == 0) return nullptr;
  // One static description is refilled on each call, so an earlier pointer shows the newest
  // values.
  static FInterfaceImage Image;
  Image.Width = Painted.GetWidth();
  Image.Height = Painted.GetHeight();
  Image.RowBytes = Painted.GetStride();
  Image.Pixels = Painted.GetPixels();
  Image.Revision = Painted.GetRevision();
  Image.bOpaque = Painted.IsOpaque();
  return &Image;
}
