#include "Render/RenderTarget.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Render/CopyPass.h"
#include "Render/RenderContext.h"

std::unique_ptr<FRenderTarget> FRenderTarget::Create(int32_t Width, int32_t Height, ERenderTargetFormat Format, bool bWithDepth) {
  GLint MaxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
  if (Width <= 0 || Height <= 0 || Width > MaxSize || Height > MaxSize) return nullptr;
  std::unique_ptr<FRenderTarget> Target(new FRenderTarget());
  Target->Width = Width;
  Target->Height = Height;
  glGenTextures(1, &Target->ColorTexture);
  glBindTexture(GL_TEXTURE_2D, Target->ColorTexture);
  if (Format == ERenderTargetFormat::Color8) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, Width, Height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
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

FRenderTarget::~FRenderTarget() {
  if (Framebuffer) glDeleteFramebuffers(1, &Framebuffer);
  if (ColorTexture) glDeleteTextures(1, &ColorTexture);
  if (DepthBuffer) glDeleteRenderbuffers(1, &DepthBuffer);
}

void FRenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  glViewport(0, 0, Width, Height);
}

std::vector<FColor> FRenderTarget::ReadPixels() const {
  std::vector<FColor> Pixels(static_cast<size_t>(Width) * Height);
  std::vector<FColor> Upside(Pixels.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Upside.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  for (int32_t Row = 0; Row < Height; ++Row) {
    std::memcpy(&Pixels[static_cast<size_t>(Row) * Width], &Upside[static_cast<size_t>(Height - 1 - Row) * Width], static_cast<size_t>(Width) * 4);
  }
  return Pixels;
}

void FRenderTarget::DrawScaledFrom(const FRenderTarget& Source, double U, double V, double UWidth, double VHeight) {
  FRenderContext* Context = FRenderContext::GetCurrent();
  if (!Context) return;
  Bind();
  Context->GetCopyPass().Draw(Source.ColorTexture, static_cast<float>(U), static_cast<float>(V), static_cast<float>(UWidth),
                              static_cast<float>(VHeight), false);
}
