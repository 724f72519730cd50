#pragma once
// Draws a rectangle of a texture over the bound target: scaling copies, and laying the interface
// image over the view. One per render context (FRenderContext::GetCopyPass).
#include <epoxy/gl.h>

#include "Render/GlProgram.h"

class FCopyPass {
 public:
  FCopyPass();
  ~FCopyPass();
  FCopyPass(const FCopyPass&) = delete;
  FCopyPass& operator=(const FCopyPass&) = delete;

  // The part (U, V from the top, UWidth, VHeight) of Texture over the whole bound viewport. With
  // bBlendPremultiplied the texture's colours are taken as premultiplied by alpha and laid over
  // what is there; otherwise they replace it.
  void Draw(GLuint Texture, float U, float V, float UWidth, float VHeight, bool bBlendPremultiplied);

 private:
  FGlProgram Program;
  GLuint VertexArray = 0;
  bool bReady = false;
};
