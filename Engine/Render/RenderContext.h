#pragma once
// An OpenGL 3.3 core context: headless through EGL (Mesa's surfaceless platform, so llvmpipe
// renders on the processor without any display), or in an SDL2 window made with
// SDL_WINDOW_OPENGL. A context is current on one thread at a time: the thread that renders.
#include <memory>
#include <string>

struct SDL_Window;

enum class ERenderContextError {
  None,
  NoDisplay,        // EGL found no display it could open without a window system
  NoConfig,         // no configuration offers OpenGL
  NoContext,        // the driver refused an OpenGL 3.3 core context
  CannotMakeCurrent,
};

const char* LexToString(ERenderContextError Error);

class FCopyPass;
struct FGraphicsInfo;

// Whether a new context names its adapter to the journal and problem reports (FGraphicsInfo),
// which the game thread reads: a context made on another thread keeps quiet.
enum class EGraphicsInfoReport { Report, Quiet };

class FRenderContext {
 public:
  virtual ~FRenderContext();

  // A context with no window; render targets only. Null with the reason when it cannot be made.
  static std::unique_ptr<FRenderContext> CreateHeadless(ERenderContextError& OutError,
                                                        EGraphicsInfoReport Report = EGraphicsInfoReport::Report);
  // A context drawing into the window (which must outlive it and was made with SDL_WINDOW_OPENGL).
  static std::unique_ptr<FRenderContext> CreateForWindow(SDL_Window* Window, ERenderContextError& OutError);

  // Makes the context current on the calling thread.
  virtual bool MakeCurrent() = 0;
  // Shows the window's back buffer; nothing headless.
  virtual void Present() {}
  virtual bool HasWindow() const { return false; }
  // The window's drawable size in pixels (0 x 0 headless).
  virtual void GetDrawableSize(int& OutWidth, int& OutHeight) const { OutWidth = OutHeight = 0; }
  // The driver's renderer name ("llvmpipe ..."), for the journal.
  std::string GetRendererName() const;
  // The adapter and driver of the context current on this thread (not known when none is).
  static FGraphicsInfo DescribeCurrent();

  // The context made current last on this thread through MakeCurrent (null when none).
  static FRenderContext* GetCurrent();
  // The screen-copy pass of this context, made on first use.
  FCopyPass& GetCopyPass();

 protected:
  FRenderContext() = default;
  // Derived classes call it in their destructors while the context can still be made current.
  void ReleaseResources();
  static void SetCurrent(FRenderContext* Context);

 private:
  std::unique_ptr<FCopyPass> CopyPass;
};
