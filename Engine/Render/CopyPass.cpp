/*
 * Draws one oversized triangle that covers the viewport and samples a chosen rectangle of a
 * texture through it. The constructor builds the program and the vertex array; Draw sets the
 * blend, depth and cull state it needs, and does nothing if the build failed.
 */
#include "Render/CopyPass.h"

#include <string>

namespace {

// One triangle over the whole target; the region of the source comes in as a rectangle.
const char* CopyVertexShader = R"(
uniform vec4 SourceRect;  // u, v from the top, width, height
out vec2 SourceUV;
void main() {
  vec2 Corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  gl_Position = vec4(Corner * 2.0 - 1.0, 0.0, 1.0);
  // Textures are stored bottom row first; the rectangle counts from the top.
  SourceUV = vec2(SourceRect.x + Corner.x * SourceRect.z, 1.0 - (SourceRect.y + (1.0 - Corner.y) * SourceRect.w));
}
)";
const char* CopyFragmentShader = R"(
uniform sampler2D InTexture;
in vec2 SourceUV;
out vec4 OutColor;
void main() { OutColor = texture(InTexture, SourceUV); }
)";

}  // namespace

FCopyPass::FCopyPass() {
  std::string Log;
  bReady = Program.Build(CopyVertexShader, CopyFragmentShader, "", Log);
  // A core profile draws only with a vertex array bound, even though the shader makes its corners
  // from gl_VertexID alone.
  glGenVertexArrays(1, &VertexArray);
}

FCopyPass::~FCopyPass() {
  if (VertexArray) glDeleteVertexArrays(1, &VertexArray);
}

void FCopyPass::Draw(GLuint Texture, float U, float V, float UWidth, float VHeight, bool bBlendPremultiplied) {
  if (!bReady) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (bBlendPremultiplied) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  Program.Use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glUniform1i(Program.Uniform("InTexture"), 0);
  // For the whole texture (0, 0, 1, 1), the top of the view has Corner.y = 1 and samples v = 1,
  // the last stored row.
  glUniform4f(Program.Uniform("SourceRect"), U, V, UWidth, VHeight);
  glBindVertexArray(VertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}
