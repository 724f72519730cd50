/*
 * Makes the off-screen framebuffers the renderer draws into, and moves pictures out of them by
 * resolving, reading back or scaled drawing. Create backs the colour with a texture that can be
 * sampled; CreateMultisampled uses renderbuffers alone, so its picture has to go through
 * ResolveInto before a shader can read it. The methods, the destructor included, work on the
 * current context's OpenGL state. Both creators and ResolveInto leave framebuffer 0 bound, so a
 * caller in the middle of a pass must bind its own target again.
 */
#include "Render/RenderTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "Render/CopyPass.h"
#include "Render/RenderContext.h"

std::unique_ptr<FRenderTarget> FRenderTarget::Create(int32_t Width, int32_t Height, ERenderTargetFormat Format, bool bWithDepth) {
  GLint MaxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
  // MaxSize starts at 0, so a query that wrote nothing would lead to every size being refused.
  if (Width <= 0 || Height <= 0 || Width > MaxSize || Height > MaxSize) return nullptr;
  // Owned from here on: if the framebuffer turns out incomplete, the early return runs the
  // destructor, which deletes whatever was made so far.
  std::unique_ptr<FRenderTarget> Target(new FRenderTarget());
  Target->Width = Width;
  Target->Height = Height;
  glGenTextures(1, &Target->ColorTexture);
  glBindTexture(GL_TEXTURE_2D, Target->ColorTexture);
  // Null data only allocates storage. The contents are undefined until something is drawn or
  // cleared.
  if (Format == ERenderTargetFormat::Color8) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, Width, Height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  // There is a single level, and OpenGL's default minifying filter expects a mip chain: without
  // this the texture would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &Target->Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, Target->Framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Target->ColorTexture, 0);
  if (bWithDepth) {
    glGenRenderbuffers(1, &Target->DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, Target->DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, Width, Height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Target->DepthBuffer);
  }
  const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!bComplete) return nullptr;
  return Target;
}

std::unique_ptr<FRenderTarget> FRenderTarget::CreateMultisampled(int32_t Width, int32_t Height, ERenderTargetFormat Format, int32_t Samples) {
  GLint MaxSize = 0, MaxSamples = 1;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
  glGetIntegerv(GL_MAX_SAMPLES, &MaxSamples);
  if (Width <= 0 || Height <= 0 || Width > MaxSize || Height > MaxSize) return nullptr;
  std::unique_ptr<FRenderTarget> Target(new FRenderTarget());
  Target->Width = Width;
  Target->Height = Height;
  // Holds the clamped count, not the one asked for: 8 with a driver limit of 4 gives 4, and 0
  // gives 1.
  Target->Samples = std::clamp(Samples, 1, std::max(MaxSamples, 1));
  glGenFramebuffers(1, &Target->Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, Target->Framebuffer);
  glGenRenderbuffers(1, &Target->ColorBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, Target->ColorBuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, Target->Samples, Format == ERenderTargetFormat::Color8 ? GL_RGBA8 : GL_RGBA16F, Width, Height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Target->ColorBuffer);
  glGenRenderbuffers(1, &Target->DepthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, Target->DepthBuffer);
  // Depth takes the same sample count as colour; attachments that differ in samples make the
  // framebuffer incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, Target->Samples, GL_DEPTH_COMPONENT32F, Width, Height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Target->DepthBuffer);
  const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!bComplete) return nullptr;
  return Target;
}

void FRenderTarget::ResolveInto(const FRenderTarget& Target) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Target.Framebuffer);
  // Blitting from several samples to one is what averages them. OpenGL demands equal rectangle
  // sizes for that, and only colour is copied, so the depth stays behind.
  glBlitFramebuffer(0, 0, Width, Height, 0, 0, Target.Width, Target.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FRenderTarget::~FRenderTarget() {
  // A zero name marks a part that was never made: a plain target has no ColorBuffer, a
  // multisampled one no ColorTexture.
  if (Framebuffer) glDeleteFramebuffers(1, &Framebuffer);
  if (ColorTexture) glDeleteTextures(1, &ColorTexture);
  if (DepthBuffer) glDeleteRenderbuffers(1, &DepthBuffer);
  if (ColorBuffer) glDeleteRenderbuffers(1, &ColorBuffer);
}

void FRenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  // The viewport is separate state from the framebuffer binding, so without this drawing would
  // keep the previous target's size.
  glViewport(0, 0, Width, Height);
}

std::vector<FColor> FRenderTarget::ReadPixels() const {
  std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height);
  std::vector<FColor> Upside(Pixels.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // OpenGL hands back the bottom row first, hence the second buffer and the flip below. The call
  // blocks until the drawing queued for this target is done.
  glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Upside.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  for (int32_t Row = 0; Row < Height; ++Row) {
    // With a Height of 3, row 0 takes row 2, row 1 stays, and row 2 takes row 0.
    std::memcpy(&Pixels[static_cast<size_t>(Row) * Width], &Upside[static_cast<size_t>(Height - 1 - Row) * Width], static_cast<size_t>(Width) * 4);
  }
  return Pixels;
}

// Does nothing when no context is current on this thread. Source must be a texture-backed target
// other than this one, since sampling a texture while drawing into it is undefined.
void FRenderTarget::DrawScaledFrom(const FRenderTarget& Source, double U, double V, double UWidth, double VHeight) {
  FRenderContext* Context = FRenderContext::GetCurrent();
  if (!Context) return;
  Bind();
  Context->GetCopyPass().Draw(Source.ColorTexture, static_cast<float>(U), static_cast<float>(V), static_cast<float>(UWidth),
                              static_cast<float>(VHeight), false);
}
