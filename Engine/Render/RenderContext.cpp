/*
 * Creates OpenGL 3.3 core contexts, either windowless through EGL or for an SDL window, and tracks
 * which one is current on each thread. Both kinds bind through MakeCurrent, which records the
 * context only after the platform call succeeds, so GetCurrent follows bindings made through this
 * class. Creation binds the new context at once and can publish its adapter details. Destruction
 * binds the context again to free its OpenGL objects, and does not restore whichever context was
 * current before.
 */
#include "Render/RenderContext.h"

#include "Render/CopyPass.h"

#include "Core/GraphicsInfo.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <mutex>

namespace {

// Looks for a whole word in a space-separated list. A plain substring search would find
// "EGL_EXT_platform" inside "EGL_EXT_platform_base"; here the character after the match is '_', so
// the search moves on. A null list has no extensions.
bool HasExtension(const char* List, const char* Name) {
  if (!List) return false;
  const size_t Length = std::strlen(Name);
  for (const char* At = std::strstr(List, Name); At; At = std::strstr(At + 1, Name)) {
    if ((At == List || At[-1] == ' ') && (At[Length] == ' ' || At[Length] == '\0')) return true;
  }
  return false;
}

// One EGL display for the process: Mesa counts initialisations per display, and terminating it
// while another context lives would pull that context away.
EGLDisplay HeadlessDisplay() {
  static std::once_flag Once;
  static EGLDisplay Display = EGL_NO_DISPLAY;
  // Runs once even when several threads ask together. A failure is kept as well: later calls get
  // EGL_NO_DISPLAY without another try.
  std::call_once(Once, [] {
    // Asking without a display gives the client extensions, which tell what platforms can be
    // opened before any display exists.
    const char* Client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const EGLenum Platforms[] = {EGL_PLATFORM_SURFACELESS_MESA, EGL_PLATFORM_DEVICE_EXT};
    const char* Needs[] = {"EGL_MESA_platform_surfaceless", "EGL_EXT_platform_device"};
    // The surfaceless platform is tried first, and the device platform only if that gave no
    // display.
    for (int I = 0; I < 2 && Display == EGL_NO_DISPLAY; ++I) {
      if (!HasExtension(Client, Needs[I]) || !HasExtension(Client, "EGL_EXT_platform_base")) continue;
      void* Native = EGL_DEFAULT_DISPLAY;
      EGLDeviceEXT Device = nullptr;
      if (Platforms[I] == EGL_PLATFORM_DEVICE_EXT) {
        EGLint Count = 0;
        // Only the first device is asked for, so a machine with several uses whichever EGL lists
        // first.
        if (!eglQueryDevicesEXT(1, &Device, &Count) || Count < 1) continue;
        Native = Device;
      }
      EGLDisplay Candidate = eglGetPlatformDisplayEXT(Platforms[I], Native, nullptr);
      EGLint Major = 0, Minor = 0;
      // A display counts only once it is initialised; a candidate that fails leaves the loop free
      // to try the next platform.
      if (Candidate != EGL_NO_DISPLAY && eglInitialize(Candidate, &Major, &Minor)) Display = Candidate;
    }
  });
  return Display;
}

class FEglContext final : public FRenderContext {
 public:
  FEglContext(EGLDisplay InDisplay, EGLContext InContext) : Display(InDisplay), Context(InContext) {}
  ~FEglContext() override {
    // Resources are freed here rather than in the base destructor, which runs after the context is
    // destroyed. If the context can't be bound, they are not released at this point.
    if (MakeCurrent()) ReleaseResources();
    // EGL puts off destroying a context while it is current, so it is unbound first.
    if (eglGetCurrentContext() == Context) eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(Display, Context);
  }
  bool MakeCurrent() override {
    // No surface is bound, so there is no default framebuffer to draw to: drawing needs a
    // framebuffer object.
    if (eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context) != EGL_TRUE) return false;
    SetCurrent(this);
    return true;
  }

 private:
  EGLDisplay Display;
  EGLContext Context;
};

// Owns the OpenGL context but not the window. The window must outlive it, since even the
// destructor binds the context to it.
class FSdlContext final : public FRenderContext {
 public:
  FSdlContext(SDL_Window* InWindow, SDL_GLContext InContext) : Window(InWindow), Context(InContext) {}
  ~FSdlContext() override {
    if (MakeCurrent()) ReleaseResources();
    SDL_GL_DeleteContext(Context);
  }
  bool MakeCurrent() override {
    if (SDL_GL_MakeCurrent(Window, Context) != 0) return false;
    SetCurrent(this);
    return true;
  }
  void Present() override { SDL_GL_SwapWindow(Window); }
  bool HasWindow() const override { return true; }
  void GetDrawableSize(int& OutWidth, int& OutHeight) const override { SDL_GL_GetDrawableSize(Window, &OutWidth, &OutHeight); }

 private:
  SDL_Window* Window;
  SDL_GLContext Context;
};

// Whether the adapter shares the processor's memory: processor-only drivers and the graphics
// built into Intel processors and AMD's APUs. OpenGL has no portable test for it, so the
// driver's names decide.
bool IsIntegratedAdapter(const std::string& Vendor, const std::string& Renderer) {
  // Must come before the word list, because a card of this kind also carries "Intel" in its names
  // and would match there.
  if (Renderer.find("Arc") != std::string::npos) return false;  // Intel's graphics cards
  for (const char* Word : {"llvmpipe", "softpipe", "lavapipe", "SwiftShader", "Intel", "APU", "Radeon Vega 8", "Radeon Graphics", "Mali", "Adreno"})
    if (Renderer.find(Word) != std::string::npos || Vendor.find(Word) != std::string::npos) return true;
  return false;
}

// Turns the null that glGetString returns on failure into an empty string.
std::string GlString(GLenum Name) {
  const GLubyte* Text = glGetString(Name);
  return Text ? reinterpret_cast<const char*>(Text) : std::string();
}

}  // namespace

FGraphicsInfo FRenderContext::DescribeCurrent() {
  FGraphicsInfo Info;
  Info.AdapterName = GlString(GL_RENDERER);
  // No renderer name means that no usable context is current, so the result stays unknown and
  // nothing more is asked.
  if (Info.AdapterName.empty()) return {};
  Info.bKnown = true;
  Info.DriverVersion = GlString(GL_VERSION);
  Info.bIntegrated = IsIntegratedAdapter(GlString(GL_VENDOR), Info.AdapterName);
  GLint Major = 0, Minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &Major);
  glGetIntegerv(GL_MINOR_VERSION, &Minor);
  Info.InterfaceName = "OpenGL " + std::to_string(Major) + "." + std::to_string(Minor);
  Info.FeatureLevel = "GLSL " + GlString(GL_SHADING_LANGUAGE_VERSION);
  return Info;
}

namespace {

// What the journal and problem reports name: the adapter and driver of the context made.
void ReportGraphicsInfo() {
  // Unknown details are not published, so they can't overwrite earlier good ones.
  if (FGraphicsInfo Info = FRenderContext::DescribeCurrent(); Info.bKnown) FGraphicsInfo::Set(std::move(Info));
}

}  // namespace

const char* LexToString(ERenderContextError Error) {
  switch (Error) {
    case ERenderContextError::None: return "none";
    case ERenderContextError::NoDisplay: return "no display";
    case ERenderContextError::NoConfig: return "no config";
    case ERenderContextError::NoContext: return "no context";
    case ERenderContextError::CannotMakeCurrent: return "cannot make current";
  }
  // Reached only by a value outside the enumeration, such as a cast integer.
  return "unknown";
}

namespace {
// One pointer per thread, matching OpenGL, where a context is current on a thread and not in the
// whole process.
thread_local FRenderContext* CurrentContext = nullptr;
}

FRenderContext::~FRenderContext() {
  // Clears the pointer only on the thread that destroys the context, and only if it points here,
  // so GetCurrent doesn't return a dead object there.
  if (CurrentContext == this) CurrentContext = nullptr;
}

FRenderContext* FRenderContext::GetCurrent() { return CurrentContext; }
void FRenderContext::SetCurrent(FRenderContext* Context) { CurrentContext = Context; }
void FRenderContext::ReleaseResources() { CopyPass.reset(); }

// Made on first use and kept until ReleaseResources. Call it with this context current, as the
// pass is later released under this context.
FCopyPass& FRenderContext::GetCopyPass() {
  if (!CopyPass) CopyPass = std::make_unique<FCopyPass>();
  return *CopyPass;
}

std::string FRenderContext::GetRendererName() const {
  const GLubyte* Name = glGetString(GL_RENDERER);
  return Name ? reinterpret_cast<const char*>(Name) : std::string();
}

std::unique_ptr<FRenderContext> FRenderContext::CreateHeadless(ERenderContextError& OutError, EGraphicsInfoReport Report) {
  const EGLDisplay Display = HeadlessDisplay();
  // Set in advance, so a missing display and a refused OpenGL binding both report NoDisplay.
  OutError = ERenderContextError::NoDisplay;
  // The bound API is per-thread EGL state and starts as OpenGL ES, so it is set on every call, not
  // once with the display.
  if (Display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint ConfigAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig Config = nullptr;
  EGLint Count = 0;
  const bool bConfigless = HasExtension(eglQueryString(Display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
  // A config is needed only where the display can't make contexts without one.
  if (!bConfigless && (!eglChooseConfig(Display, ConfigAttributes, &Config, 1, &Count) || Count < 1)) {
    OutError = ERenderContextError::NoConfig;
    return nullptr;
  }
  const EGLint ContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // EGL_NO_CONTEXT as the share argument means that textures, buffers and programs are not shared
  // with other contexts.
  const EGLContext Context = eglCreateContext(Display, bConfigless ? EGL_NO_CONFIG_KHR : Config, EGL_NO_CONTEXT, ContextAttributes);
  if (Context == EGL_NO_CONTEXT) {
    OutError = ERenderContextError::NoContext;
    return nullptr;
  }
  // From here the object owns the context, so the failure return below destroys it too.
  auto Result = std::make_unique<FEglContext>(Display, Context);
  if (!Result->MakeCurrent()) {
    OutError = ERenderContextError::CannotMakeCurrent;
    return nullptr;
  }
  OutError = ERenderContextError::None;
  if (Report == EGraphicsInfoReport::Report) ReportGraphicsInfo();
  return Result;
}

std::unique_ptr<FRenderContext> FRenderContext::CreateForWindow(SDL_Window* Window, ERenderContextError& OutError) {
  OutError = ERenderContextError::NoDisplay;
  if (!Window) return nullptr;
  // SDL reads these attributes when it creates the context, so they must be set before that call.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const SDL_GLContext Context = SDL_GL_CreateContext(Window);
  if (!Context) {
    OutError = ERenderContextError::NoContext;
    return nullptr;
  }
  auto Result = std::make_unique<FSdlContext>(Window, Context);
  if (!Result->MakeCurrent()) {
    OutError = ERenderContextError::CannotMakeCurrent;
    return nullptr;
  }
  // The interval belongs to the current context, hence its place after MakeCurrent. With 0, a swap
  // doesn't wait for the display's refresh.
  SDL_GL_SetSwapInterval(0);  // the engine loop paces frames itself
  OutError = ERenderContextError::None;
  ReportGraphicsInfo();
  return Result;
}
