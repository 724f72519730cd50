#pragma once
// The scene viewport: the application's view of its world. Every frame (the engine loop's draw
// step, on the game thread) it draws the world as the game's view source describes it into the
// scene picture, lays the interface image over it in the window, presents, tells the listeners
// of OnViewportRendered and serves the screenshots asked for. Headless (no window) it draws the
// same into a picture of a set size, so pictures, videos and thumbnails work without a display.
// A frame whose interface is opaque all over shows none of the world: it gathers the view and
// spends the upload budget but draws nothing, unless that frame's scene picture is wanted (a
// screenshot without the interface, a listener of OnSceneRendered).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Core/Delegate.h"
#include "Core/Math.h"
#include "Render/RenderContext.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Render/SceneView.h"

class UWorld;

// The painted interface: BGRA with premultiplied alpha (as cairo paints it), rows top first.
struct FInterfaceImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RowBytes = 0;
  const uint8_t* Pixels = nullptr;
  uint64_t Revision = 0;  // moves whenever the pixels change
  bool bOpaque = false;   // every pixel fully opaque: it hides the whole view
};

class FSceneViewport {
 public:
  // Null when the renderer cannot run on the context.
  static std::unique_ptr<FSceneViewport> Create(std::unique_ptr<FRenderContext> Context, FIntPoint HeadlessSize = {1280, 720});
  // The application's viewport: in Window (made with SDL_WINDOW_OPENGL) when there is one,
  // else headless at HeadlessSize. Null when neither context can be made.
  static std::unique_ptr<FSceneViewport> CreateForWindowOrHeadless(SDL_Window* Window, FIntPoint HeadlessSize = {1280, 720});
  // The game viewport of the running application: the most recent one still alive, or null.
  static FSceneViewport* Get();
  ~FSceneViewport();
  FSceneViewport(const FSceneViewport&) = delete;
  FSceneViewport& operator=(const FSceneViewport&) = delete;

  void SetWorld(UWorld* InWorld) { World = InWorld; }
  UWorld* GetWorld() const { return World; }
  // Fills the view of the frame (camera, hidden parts, post-process); answering false leaves the
  // frame black (nothing to look at yet).
  using FViewSource = std::function<bool(FSceneView& View)>;
  void SetViewSource(FViewSource Source) { ViewSource = std::move(Source); }
  // The interface of the frame, or null for none; read during Draw only.
  using FInterfaceSource = std::function<const FInterfaceImage*()>;
  void SetInterfaceSource(FInterfaceSource Source) { InterfaceSource = std::move(Source); }

  // One frame.
  void Draw(float DeltaSeconds);

  // The size the view is drawn at: the window's drawable size, or the headless size.
  FIntPoint GetSize() const;
  void SetHeadlessSize(FIntPoint Size) { HeadlessSize = Size; }
  bool HasWindow() const { return Context->HasWindow(); }

  // The size the last frame's scene was drawn at before it was scaled to GetSize: smaller while
  // the screen percentage is below 100.
  FIntPoint GetSceneDrawSize() const { return SceneDrawSize; }

  // The last frame's view without the interface; valid until the next Draw. Null before one, and
  // after a frame that drew no scene picture (the interface hid it and nothing wanted it).
  FRenderTarget* GetSceneTarget() const { return bSceneDrawn ? SceneTarget.get() : nullptr; }
  const FSceneView& GetLastView() const { return LastView; }
  FSceneViewState& GetViewState() { return ViewState; }
  FRenderContext& GetContext() { return *Context; }
  FSceneRenderer& GetRenderer() { return *Renderer; }

  // The frames that drew the world from a view so far, and what the last of them left for later
  // frames: its parts still undrawn because their mesh or a texture waits for a later frame's
  // upload budget. Zero waiting means the world as that frame gathered it is whole on the GPU.
  // One-off pictures (CaptureView, high-resolution screenshots) and frames whose interface hid
  // the world (drawn for a screenshot or a recording, or not at all) do not count.
  struct FWorldFrame {
    uint64_t Number = 0;
    const UWorld* World = nullptr;
    int32_t WaitingForUpload = 0;
  };
  const FWorldFrame& GetLastWorldFrame() const { return LastWorldFrame; }

  // Draws View of the world at once into a picture of the given size and reads it back (waits for
  // the GPU; for thumbnails and one-off pictures). The exposure follows State when given, else
  // the main view's. Empty when there is no world or the size is refused.
  std::vector<FColor> CaptureView(const FSceneView& View, int32_t Width, int32_t Height, FSceneViewState* State = nullptr);

  // Screenshots: after the next frame, OnScreenshotCaptured receives the pixels. A plain one is
  // the window's size, with the interface when bShowUI; a high-resolution one is the view drawn
  // at the given size without the interface.
  void RequestScreenshot(bool bShowUI);
  void RequestHighResScreenshot(int32_t Width, int32_t Height);
  // A screenshot of either kind waits for the next frame.
  bool IsScreenshotRequested() const { return bScreenshotRequested || (HighResRequest.X > 0 && HighResRequest.Y > 0); }
  TMulticastDelegate<int32_t, int32_t, const std::vector<FColor>&> OnScreenshotCaptured;

  // After every frame, with the scene picture still bound to this frame.
  TMulticastDelegate<FSceneViewport&> OnViewportRendered;
  // After every frame, for listeners that read its scene picture (GetSceneTarget), before
  // OnViewportRendered: while one is bound, every frame draws the world, hidden or not.
  TMulticastDelegate<FSceneViewport&> OnSceneRendered;
  // Any viewport's first frame at a new size, before it is drawn.
  static TMulticastDelegate<FSceneViewport&>& OnViewportResized();

 private:
  FSceneViewport() = default;
  void CompositeInterface(const FInterfaceImage& Image);
  // The image can be laid over the view, and leaves nothing of it to see.
  static bool CanComposite(const FInterfaceImage& Image);
  // Lays the view's fade colour over the scene picture.
  void ApplyFade(const FSceneView& View);
  // Draws the scene into SceneTarget, through a smaller picture below 100 percent.
  void RenderScene(const FSceneView& View, float ScreenPercentage, float DeltaSeconds);
  // The size the scene is drawn at before it is scaled to the scene picture.
  FIntPoint ScenePictureSize(float ScreenPercentage) const;
  std::vector<FColor> ComposedPixels(const FInterfaceImage* Image);

  std::unique_ptr<FRenderContext> Context;
  std::unique_ptr<FSceneRenderer> Renderer;
  std::unique_ptr<FRenderTarget> SceneTarget;
  // The scene at the screen percentage, scaled up into SceneTarget.
  std::unique_ptr<FRenderTarget> ReducedTarget;
  FIntPoint SceneDrawSize;
  FSceneViewState ViewState;
  FSceneView LastView;
  bool bHasView = false;
  bool bSceneDrawn = false;  // the last frame drew the scene picture
  FWorldFrame LastWorldFrame;
  std::unique_ptr<FRenderTarget> FadeTarget;  // one pixel of the fade colour
  UWorld* World = nullptr;
  FViewSource ViewSource;
  FInterfaceSource InterfaceSource;
  FIntPoint HeadlessSize{1280, 720};
  FIntPoint LastDrawnSize;
  uint32_t InterfaceTexture = 0;
  uint64_t InterfaceRevision = 0;
  FIntPoint InterfaceSize;
  bool bScreenshotRequested = false;
  bool bScreenshotWithInterface = false;
  FIntPoint HighResRequest;
  FSceneViewport* Previous = nullptr;
};
