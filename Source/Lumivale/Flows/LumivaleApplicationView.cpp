/*
 * Joins the interface, the window and the 3D viewport into the engine loop. The constructor
 * installs the draw hook and the sources for the interface picture and the lens size; each frame
 * Draw then ticks the interface and draws the viewport. The viewport stays null when there is no
 * window or no render context, so each use checks for it.
 */
#include "Flows/LumivaleApplicationView.h"

#include "Character/PlayerControlComponent.h"
#include "Core/EngineSettings.h"
#include "Loop/EngineLoop.h"
#include "Render/RenderContext.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Scene/PrimitiveComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Slate/SlateApplication.h"
#include "Toolkit/LumivaleInterface.h"
#include "Viewing/LumivalePerson.h"
#include "Window/GameWindow.h"
#include "World/Controller.h"
#include "World/World.h"

bool ViewFromPerson(UWorld* World, FSceneView& View, float Aspect) {
  APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
  const auto* Person = Player ? dynamic_cast<const ALumivalePerson*>(Player->GetPawn()) : nullptr;
  // View is left untouched when there is no person.
  if (!Person) return false;
  View.ViewLocation = Person->GetEyeLocation();
  View.ViewRotation = Person->GetControlRotation();
  View.FieldOfViewDegrees = Person->GetViewFov(Aspect);
  View.NearClipPlane = GNearClippingPlane;
  // The set is rebuilt on each call, so a component taken off the player's list shows again in the
  // next frame.
  View.HiddenComponents.clear();
  for (const TWeakObjectPtr<UPrimitiveComponent>& Hidden : Player->HiddenPrimitiveComponents) {
    if (const UPrimitiveComponent* Component = Hidden.Get()) View.HiddenComponents.insert(Component);
  }
  return true;
}

FLumivaleApplicationView::FLumivaleApplicationView(FEngineLoop& InLoop, FGameWindow* InWindow) : Loop(InLoop), Window(InWindow) {
  FSlateApplication& Slate = FSlateApplication::Create();
  Slate.RegisterWithLoop(Loop);
  if (Window) {
    ERenderContextError Error = ERenderContextError::None;
    if (auto Context = FRenderContext::CreateForWindow(Window->GetSDLWindow(), Error)) Viewport = FSceneViewport::Create(std::move(Context));
  }
  if (Viewport) {
    Viewport->SetInterfaceSource([] { return FLumivaleInterface::CurrentImage(); });
  }
  Loop.SetDrawHook([this](float DeltaSeconds) { Draw(DeltaSeconds); });
  // Lenses fit their view to the real picture: the drawn window, or the interface's size when
  // nothing is drawn.
  FLumivaleLens::SetViewportSizeSource([this] {
    if (Viewport) return Viewport->GetSize();
    const FVector2D Size = FSlateApplication::Get().GetWindowSize();
    return FIntPoint{static_cast<int32_t>(Size.X), static_cast<int32_t>(Size.Y)};
  });
}

FLumivaleApplicationView::~FLumivaleApplicationView() {
  // The lens source and the draw hook both call into this object, so they are cut off before the
  // viewport and the interface application go.
  FLumivaleLens::SetViewportSizeSource(nullptr);
  Loop.SetDrawHook(nullptr);
  Viewport.reset();
  FSlateApplication::Shutdown();
}

void FLumivaleApplicationView::SetWorld(UWorld* World) {
  if (!Viewport) return;
  Viewport->SetWorld(World);
  Viewport->SetViewSource(PersonView(World, *Viewport));
}

FSceneViewport::FViewSource FLumivaleApplicationView::PersonView(UWorld* World, const FSceneViewport& Viewport) {
  // The function keeps World as a raw pointer and Viewport by reference, so both must outlive it;
  // SetWorld with null replaces it before a world goes away.
  return [World, &Viewport](FSceneView& View) {
    const FIntPoint Size = Viewport.GetSize();
    // A picture of 1920 by 1080 gives about 1.78. A height of zero falls back to 16:9, which
    // avoids dividing by zero.
    return ViewFromPerson(World, View, Size.Y > 0 ? static_cast<float>(Size.X) / static_cast<float>(Size.Y) : 16.0f / 9.0f);
  };
}

void FLumivaleApplicationView::Draw(float DeltaSeconds) {
  FSlateApplication& Slate = FSlateApplication::Get();
  if (Window) {
    int Width = 0, Height = 0;
    Window->GetDrawableSize(Width, Height);
    // A window without a drawable area leaves the interface at its last size.
    if (Width > 0 && Height > 0) Slate.SetWindowSize(Width, Height);
  }
  // The interface is ticked first, so that the viewport lays this frame's picture over the world
  // and not the last one.
  Slate.Tick(DeltaSeconds);
  if (Viewport) Viewport->Draw(DeltaSeconds);
}
