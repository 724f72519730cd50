#pragma once
// What the person sees in the application's window: each frame of the engine loop the interface
// is laid out and painted, then the world is drawn from the person's eye with the interface
// laid over it. With a window the renderer draws into it; headless only the interface is
// painted (the tests read it), and the world is drawn for pictures and videos on request.
// Game thread only.
#include <memory>

#include "Render/SceneViewport.h"

class FEngineLoop;
class FGameWindow;
class UWorld;
struct FSceneView;

// The view of the world's person: eye, control rotation, field of view for the aspect. False
// without a person.
bool ViewFromPerson(UWorld* World, FSceneView& View, float Aspect);

class FLumivaleApplicationView {
 public:
  // Makes the toolkit's application and, when a window exists and OpenGL runs in it, the scene
  // viewport; binds both into the loop's input and draw steps.
  FLumivaleApplicationView(FEngineLoop& Loop, FGameWindow* Window);
  ~FLumivaleApplicationView();
  FLumivaleApplicationView(const FLumivaleApplicationView&) = delete;
  FLumivaleApplicationView& operator=(const FLumivaleApplicationView&) = delete;

  // The world the viewport draws; null stops drawing it.
  void SetWorld(UWorld* World);
  // The view from the eye of World's person into Viewport, as the window shows it; draws nothing
  // while there is no person.
  static FSceneViewport::FViewSource PersonView(UWorld* World, const FSceneViewport& Viewport);

 private:
  void Draw(float DeltaSeconds);
  FEngineLoop& Loop;
  FGameWindow* Window;
  std::unique_ptr<FSceneViewport> Viewport;
};
