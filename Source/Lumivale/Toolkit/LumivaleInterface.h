#pragma once
// Connects the widget toolkit to the application: the toolkit hears the engine loop's input
// before game input (what the interface takes never reaches the game), paints one frame of the
// interface at the viewport's size in the draw step, and hands the scene viewport that image
// (premultiplied BGRA) to lay over the 3D view. Game thread only.
#include "Core/Delegate.h"

class FEngineLoop;
class FSceneViewport;
struct FInterfaceImage;

class FLumivaleInterface {
 public:
  // Makes the toolkit application when there is none. Viewport may be null (no renderer).
  static void Attach(FEngineLoop& Loop, FSceneViewport* Viewport);
  static void Detach(FEngineLoop& Loop, FSceneViewport* Viewport);
  // One frame of the interface, sized to the viewport; the draw hook runs it before the
  // viewport draws.
  static void Paint(float DeltaSeconds, const FSceneViewport* Viewport);
  // The image of the last frame, in the renderer's terms; null before the first.
  static const FInterfaceImage* CurrentImage();

 private:
  static FDelegateHandle InputListener;
};
