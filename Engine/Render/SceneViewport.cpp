/*
 * Runs a frame from the view source's answer to the presented window, with a scene picture in
 * between that the window, the screenshots and the listeners share. Draw first decides whether
 * that picture is needed, then renders it or only uploads for it, copies it to the window, blends
 * the interface on top and serves pending requests before the listeners run. Requests are merely
 * noted when made and wait for that point. GL calls need this viewport's context current, so entry
 * points that use them make it so first.
 */
#include "Render/SceneViewport.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "Render/CopyPass.h"
#include "Render/RenderQuality.h"
#include "World/World.h"

namespace {
// The most recently created viewport; each one remembers its predecessor in Previous, which the
// destructor puts back.
FSceneViewport* CurrentViewport = nullptr;
}

FSceneViewport* FSceneViewport::Get() { return CurrentViewport; }

TMulticastDelegate<FSceneViewport&>& FSceneViewport::OnViewportResized() {
  // Built on first call, so binding works before any viewport exists.
  static TMulticastDelegate<FSceneViewport&> Event;
  return Event;
}

std::unique_ptr<FSceneViewport> FSceneViewport::Create(std::unique_ptr<FRenderContext> Context, FIntPoint HeadlessSize) {
  if (!Context || !Context->MakeCurrent()) return nullptr;
  std::unique_ptr<FSceneViewport> Viewport(new FSceneViewport());
  Viewport->Context = std::move(Context);
  Viewport->Renderer = std::make_unique<FSceneRenderer>();
  // CurrentViewport is set only after this check, so a viewport that fails here never replaces the
  // working one.
  if (!Viewport->Renderer->IsReady()) return nullptr;
  Viewport->Renderer->SetPrepareFirstDraws(true);  // the window's view, drawn frame after frame
  Viewport->HeadlessSize = HeadlessSize;
  Viewport->Previous = CurrentViewport;
  CurrentViewport = Viewport.get();
  return Viewport;
}

std::unique_ptr<FSceneViewport> FSceneViewport::CreateForWindowOrHeadless(SDL_Window* Window, FIntPoint HeadlessSize) {
  ERenderContextError Error = ERenderContextError::None;
  if (Window) {
    // A window whose context or renderer fails falls through to the headless attempt below.
    if (auto Viewport = Create(FRenderContext::CreateForWindow(Window, Error), HeadlessSize)) return Viewport;
  }
  return Create(FRenderContext::CreateHeadless(Error), HeadlessSize);
}

FSceneViewport::~FSceneViewport() {
  if (CurrentViewport == this) CurrentViewport = Previous;
  // GL objects can only be deleted with their context current, so they go here, before the Context
  // member itself is destroyed.
  if (Context && Context->MakeCurrent()) {
    if (InterfaceTexture) glDeleteTextures(1, &InterfaceTexture);
    SceneTarget.reset();
    ReducedTarget.reset();
    Renderer.reset();
  }
}

FIntPoint FSceneViewport::GetSize() const {
  if (Context->HasWindow()) {
    int Width = 0, Height = 0;
    Context->GetDrawableSize(Width, Height);
    return {Width, Height};
  }
  return HeadlessSize;
}

void FSceneViewport::RequestScreenshot(bool bShowUI) {
  // Requests made before the same frame merge into one, and the last bShowUI wins.
  bScreenshotRequested = true;
  bScreenshotWithInterface = bShowUI;
}

// A width or height of zero or less counts as no request, and so withdraws a waiting one.
void FSceneViewport::RequestHighResScreenshot(int32_t Width, int32_t Height) { HighResRequest = {Width, Height}; }

std::vector<FColor> FSceneViewport::CaptureView(const FSceneView& View, int32_t Width, int32_t Height, FSceneViewState* State) {
  if (!World || !Context->MakeCurrent()) return {};
  auto Target = FRenderTarget::Create(Width, Height, ERenderTargetFormat::Color8, false);
  if (!Target) return {};
  // Without a given State the picture borrows the main view's exposure through a copy, so
  // ViewState keeps its own history.
  FSceneViewState OneOff = ViewState.WithSameExposure();
  Renderer->Render(*World, View, State ? *State : OneOff, *Target, 0);
  return Target->ReadPixels();
}

void FSceneViewport::Draw(float DeltaSeconds) {
  if (!Context->MakeCurrent()) return;
  const FIntPoint Size = GetSize();
  if (Size.X <= 0 || Size.Y <= 0) return;  // minimised
  if (Size != LastDrawnSize) {
    LastDrawnSize = Size;
    OnViewportResized().Broadcast(*this);
    // Resize listeners may have made another context current.
    if (!Context->MakeCurrent()) return;
  }
  if (!SceneTarget || SceneTarget->GetSize() != Size) {
    SceneTarget = FRenderTarget::Create(Size.X, Size.Y, ERenderTargetFormat::Color8, false);
    if (!SceneTarget) return;
  }
  const FRenderQuality Quality = FRenderQuality::FromConsoleVariables();
  Renderer->SetQuality(Quality);
  FSceneView View;
  bHasView = World && ViewSource && ViewSource(View);
  const FInterfaceImage* Interface = InterfaceSource ? InterfaceSource() : nullptr;
  // Under an opaque interface the window shows the interface alone, and so does a screenshot
  // with it; a high-resolution one draws its own picture of the view.
  const bool bHidden = Interface && Interface->bOpaque && CanComposite(*Interface);
  // Only a usable opaque interface can skip the scene. With one up, a screenshot with the
  // interface still skips it, while one without the interface forces the drawing.
  bSceneDrawn = !bHidden || OnSceneRendered.IsBound() || (bScreenshotRequested && !bScreenshotWithInterface);
  if (bHasView) {
    if (bSceneDrawn) {
      RenderScene(View, Quality.ScreenPercentage, DeltaSeconds);
      // Drawn for a screenshot or a recording under the interface, it still showed nothing.
      if (!bHidden) LastWorldFrame = {LastWorldFrame.Number + 1, World, Renderer->GetLastFrameStats().WaitingForUpload};
      if (View.FadeAmount > 0) ApplyFade(View);
    } else {
      // What is placed meanwhile still reaches the GPU, as the frame would have uploaded it.
      Renderer->GatherAndUpload(*World, View, ViewState, ScenePictureSize(Quality.ScreenPercentage), DeltaSeconds);
    }
    // Kept even when nothing was drawn, so a high-resolution screenshot below can render the view
    // under an opaque interface.
    LastView = View;
  } else if (bSceneDrawn) {
    // Without a view the picture is cleared, or the previous frame would stay in it.
    SceneTarget->Bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  if (Context->HasWindow()) {
    if (bSceneDrawn) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneTarget->GetFramebuffer());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // Both sides have the same size, so nearest filtering copies pixel for pixel.
      glBlitFramebuffer(0, 0, Size.X, Size.Y, 0, 0, Size.X, Size.Y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The blit ignores the viewport, but the interface draw that follows depends on it.
    glViewport(0, 0, Size.X, Size.Y);
    if (Interface) CompositeInterface(*Interface);
  }

  if (bScreenshotRequested) {
    // Cleared before the broadcast, so a listener that asks for another screenshot gets it next
    // frame. The high-resolution request below follows the same order.
    bScreenshotRequested = false;
    const std::vector<FColor> Pixels = ComposedPixels(bScreenshotWithInterface ? Interface : nullptr);
    OnScreenshotCaptured.Broadcast(Size.X, Size.Y, Pixels);
  }
  if (HighResRequest.X > 0 && HighResRequest.Y > 0) {
    const FIntPoint Request = HighResRequest;
    HighResRequest = {};
    // A request that meets a frame without a view is dropped, not held over.
    if (bHasView) {
      const std::vector<FColor> Pixels = CaptureView(LastView, Request.X, Request.Y);
      if (!Pixels.empty()) OnScreenshotCaptured.Broadcast(Request.X, Request.Y, Pixels);
    }
  }
  OnSceneRendered.Broadcast(*this);
  OnViewportRendered.Broadcast(*this);
  Context->MakeCurrent();  // listeners may have drawn elsewhere
  Context->Present();
}

FIntPoint FSceneViewport::ScenePictureSize(float ScreenPercentage) const {
  // The share stays between 10 and 100 percent, so the scene is never drawn larger than its
  // picture. At 67 percent, 1920x1080 gives 1286.4 by 723.6, rounded to 1286x724.
  const double Share = std::clamp(ScreenPercentage, 10.0f, 100.0f) / 100.0;
  const FIntPoint Size = SceneTarget->GetSize();
  return {std::max(1, static_cast<int32_t>(std::floor(Size.X * Share + 0.5))), std::max(1, static_cast<int32_t>(std::floor(Size.Y * Share + 0.5)))};
}

void FSceneViewport::RenderScene(const FSceneView& View, float ScreenPercentage, float DeltaSeconds) {
  const FIntPoint Size = SceneTarget->GetSize();
  const FIntPoint Reduced = ScenePictureSize(ScreenPercentage);
  FRenderTarget* Into = SceneTarget.get();
  if (Reduced != Size) {
    if (!ReducedTarget || ReducedTarget->GetSize() != Reduced) ReducedTarget = FRenderTarget::Create(Reduced.X, Reduced.Y, ERenderTargetFormat::Color8, false);
    // If the smaller picture cannot be made, the scene is drawn at full size instead.
    if (ReducedTarget) Into = ReducedTarget.get();
  } else {
    ReducedTarget.reset();
  }
  Renderer->Render(*World, View, ViewState, *Into, DeltaSeconds);
  SceneDrawSize = Into->GetSize();
  if (Into != SceneTarget.get()) SceneTarget->DrawScaledFrom(*Into, 0, 0, 1, 1);
}

void FSceneViewport::ApplyFade(const FSceneView& View) {
  // One pixel is enough, as the copy stretches it over the whole picture.
  if (!FadeTarget) FadeTarget = FRenderTarget::Create(1, 1, ERenderTargetFormat::Color8, false);
  if (!FadeTarget) return;
  const float Amount = std::clamp(View.FadeAmount, 0.0f, 1.0f);
  // Premultiplied, so the copy lays it over the picture by its amount.
  FadeTarget->Bind();
  // Pure red at 0.25 is written as (0.25, 0, 0, 0.25), which leaves three quarters of the picture
  // showing.
  glClearColor(View.FadeColor.R * Amount, View.FadeColor.G * Amount, View.FadeColor.B * Amount, Amount);
  glClear(GL_COLOR_BUFFER_BIT);
  SceneTarget->Bind();
  Context->GetCopyPass().Draw(FadeTarget->GetColorTexture(), 0, 0, 1, 1, true);
}

bool FSceneViewport::CanComposite(const FInterfaceImage& Image) {
  // Rows may be padded beyond Width * 4 bytes, but shorter ones would make the upload read past
  // their end.
  return Image.Pixels && Image.Width > 0 && Image.Height > 0 && Image.RowBytes >= Image.Width * 4;
}

void FSceneViewport::CompositeInterface(const FInterfaceImage& Image) {
  if (!CanComposite(Image)) return;
  if (!InterfaceTexture) glGenTextures(1, &InterfaceTexture);
  glBindTexture(GL_TEXTURE_2D, InterfaceTexture);
  // The pixels are uploaded again only when the revision or size changes; otherwise the texture
  // from an earlier frame is reused.
  if (Image.Revision != InterfaceRevision || InterfaceSize != FIntPoint{Image.Width, Image.Height}) {
    // GL counts row length in pixels: a 100 pixel wide image with 448 byte rows gives 112, so the
    // padding is skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, Image.RowBytes / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Image.Width, Image.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, Image.Pixels);
    // This setting belongs to the context and would skew later uploads if left in place.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The default minifying filter expects mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    InterfaceRevision = Image.Revision;
    InterfaceSize = {Image.Width, Image.Height};
  }
  // The image's first row is its top: draw it flipped into the bottom-up framebuffer.
  Context->GetCopyPass().Draw(InterfaceTexture, 0, 1, 1, -1, true);
}

std::vector<FColor> FSceneViewport::ComposedPixels(const FInterfaceImage* Image) {
  if (!Image) return SceneTarget->ReadPixels();
  auto Composed = FRenderTarget::Create(SceneTarget->GetWidth(), SceneTarget->GetHeight(), ERenderTargetFormat::Color8, false);
  // Without a second target the screenshot still arrives, but shows the scene alone.
  if (!Composed) return SceneTarget->ReadPixels();
  // The scene goes in first because the interface blends over what is there. Composing in a
  // separate target keeps SceneTarget free of the interface for the listeners that read it later
  // in the frame.
  Composed->DrawScaledFrom(*SceneTarget, 0, 0, 1, 1);
  CompositeInterface(*Image);
  return Composed->ReadPixels();
}
