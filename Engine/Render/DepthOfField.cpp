/*
 * Blurs a drawn scene by distance. BlurScale reduces the lens to one number in pixels, and Apply
 * uses it first to decide whether any blur could show. If so, Prepare builds or resizes the
 * resources, the depth is copied into a texture the shader can sample, and one full-screen draw
 * gathers the colour. CircleOfConfusionRadius and the fragment shader hold the same formula and
 * cap, so they must be changed together.
 */
#include "Render/DepthOfField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Core/Math.h"
#include "Render/RenderTarget.h"

namespace {

// The radius in pixels of the circle of confusion of a point infinitely far: the thin lens's
// A f / (s - f) on the sensor, in pixels of a picture Width wide. A point at distance d gets
// this times |d - s| / d. 0 without depth of field.
double BlurScale(const FDepthOfFieldLens& Lens, int32_t Width) {
  // The comparisons are negated so that a NaN field fails them too and gives 0.
  if (!(Lens.FocalDistance > 0) || !(Lens.Fstop > 0) || !(Lens.SensorWidth > 0) || Width <= 0) return 0;
  const double HalfAngle = DegreesToRadians(std::clamp<double>(Lens.HorizontalFovDegrees, 1.0, 170.0)) * 0.5;
  const double FocalLength = 0.5 * Lens.SensorWidth / std::tan(HalfAngle);  // mm
  const double Focus = Lens.FocalDistance * 10.0;                          // mm
  // A lens cannot focus at or within its own focal length: the divisor below would be zero or
  // negative.
  if (Focus <= FocalLength) return 0;
  const double Aperture = FocalLength / Lens.Fstop;
  const double Diameter = Aperture * FocalLength / (Focus - FocalLength);  // mm on the sensor
  // With 90 degrees, a 24.576 mm sensor and f/4 focused at 100 cm, the focal length is 12.288 mm,
  // the aperture 3.072 mm and the diameter about 0.0382 mm, which makes about 1.49 pixels in a
  // picture 1920 wide.
  return 0.5 * Diameter / Lens.SensorWidth * Width;
}

const char* DepthOfFieldVertex = R"(
void main() {
  vec2 Corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  gl_Position = vec4(Corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The depth was drawn with an infinite far plane: depth = 1 - Near / distance along the view.
const char* DepthOfFieldFragment = R"(
uniform sampler2D SceneColor;
uniform sampler2D SceneDepth;
uniform vec2 Texel;
uniform float Near;
uniform float Focus;
uniform float Scale;
uniform float MaxRadius;
out vec4 OutColor;
const int Taps = 48;
const float FarAway = 1.0e20;

float DistanceAt(vec2 UV) {
  float Gap = 1.0 - texture(SceneDepth, UV).r;
  return Gap > 0.0 ? Near / Gap : FarAway;
}
float RadiusAt(float Distance) { return min(Scale * abs(Distance - Focus) / Distance, MaxRadius); }

void main() {
  vec2 UV = gl_FragCoord.xy * Texel;
  vec4 Centre = texture(SceneColor, UV);
  float CentreDistance = DistanceAt(UV);
  float CentreRadius = RadiusAt(CentreDistance);
  if (CentreRadius < 0.5) {
    OutColor = Centre;
    return;
  }
  // A turn of the spiral per pixel makes its rings a fine grain instead of bands.
  float Spin = 6.2831853 * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  vec3 Sum = Centre.rgb;
  float Total = 1.0;
  for (int I = 0; I < Taps; ++I) {
    float Reach = sqrt((float(I) + 0.5) / float(Taps)) * CentreRadius;
    float Angle = float(I) * 2.39996323 + Spin;
    vec2 At = UV + vec2(cos(Angle), sin(Angle)) * Reach * Texel;
    float Distance = DistanceAt(At);
    float Radius = RadiusAt(Distance);
    // What lies behind the centre spreads no wider than the centre's own blur, so a sharp thing in
    // front keeps its edge; a sample counts where its own circle reaches the centre.
    if (Distance > CentreDistance) Radius = min(Radius, CentreRadius);
    float Weight = clamp(Radius - Reach + 1.0, 0.0, 1.0);
    Sum += texture(SceneColor, At).rgb * Weight;
    Total += Weight;
  }
  OutColor = vec4(Sum / Total, Centre.a);
}
)";

}  // namespace

// A picture 1920 wide gets 24 pixels; below a width of 80 the result stays at 1.
float MaxBlurRadius(int32_t Width) { return std::max(1.0f, static_cast<float>(Width) / 80.0f); }

float CircleOfConfusionRadius(const FDepthOfFieldLens& Lens, double Distance, int32_t Width) {
  const double Scale = BlurScale(Lens, Width);
  if (!(Scale > 0)) return 0;
  // Keeps the division below away from zero and negative distances.
  const double Far = std::max(Distance, 1e-3);
  return static_cast<float>(std::min(Scale * std::abs(Far - Lens.FocalDistance) / Far, double(MaxBlurRadius(Width))));
}

FDepthOfFieldPass::~FDepthOfFieldPass() {
  Blurred.reset();
  if (VertexArray) glDeleteVertexArrays(1, &VertexArray);
  if (DepthFramebuffer) glDeleteFramebuffers(1, &DepthFramebuffer);
  if (DepthTexture) glDeleteTextures(1, &DepthTexture);
}

// Builds the program once, whatever the outcome, so a failed build is not tried again on each
// call. The targets are kept while the size stays the same. Width and Height are stored only after
// the framebuffer proved complete, and a failure leaves Blurred null, so the next call makes the
// targets again.
bool FDepthOfFieldPass::Prepare(int32_t InWidth, int32_t InHeight) {
  if (!bBuilt) {
    bBuilt = true;
    std::string Log;
    bReady = Program.Build(DepthOfFieldVertex, DepthOfFieldFragment, "", Log);
    glGenVertexArrays(1, &VertexArray);
  }
  if (!bReady) return false;
  if (Blurred && InWidth == Width && InHeight == Height) return true;
  Blurred = FRenderTarget::Create(InWidth, InHeight, ERenderTargetFormat::Linear16F, false);
  if (!Blurred) return false;
  if (!DepthTexture) glGenTextures(1, &DepthTexture);
  glBindTexture(GL_TEXTURE_2D, DepthTexture);
  // A depth blit needs the same depth format on both sides, so this one has to match that of the
  // target passed to Apply as Drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, InWidth, InHeight, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison off, the sampler returns the stored depth and not the result of a test.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  if (!DepthFramebuffer) glGenFramebuffers(1, &DepthFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, DepthFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, DepthTexture, 0);
  // There is no colour attachment; without these two calls some GL versions count the framebuffer
  // as incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!bComplete) {
    Blurred.reset();
    return false;
  }
  Width = InWidth;
  Height = InHeight;
  return true;
}

GLuint FDepthOfFieldPass::Apply(const FRenderTarget& Drawn, const FRenderTarget& Scene, const FDepthOfFieldLens& Lens) {
  const int32_t W = Scene.GetWidth(), H = Scene.GetHeight();
  const double Scale = BlurScale(Lens, W);
  const double Near = std::max(Lens.NearClip, 0.1f);
  // The nearest point drawn has the widest circle in front of the focus; the farthest, behind it.
  const double Widest = Scale * std::max((Lens.FocalDistance - Near) / Near, 1.0);
  // The shader leaves a pixel with a radius under 0.5 as it is, so a smaller widest circle would
  // make the whole pass a plain copy. With Scale 1.49, focus 100 and Near 10, the widest is 1.49 *
  // 9, about 13.4 pixels, and the pass runs.
  if (!(Scale > 0) || std::min(Widest, double(MaxBlurRadius(W))) < 0.5) return 0;
  if (Drawn.GetSize() != Scene.GetSize() || !Prepare(W, H)) return 0;

  glBindFramebuffer(GL_READ_FRAMEBUFFER, Drawn.GetFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DepthFramebuffer);
  // This also resolves a multisampled depth, which requires equal rectangles; depth can only be
  // copied with nearest filtering.
  glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_DEPTH_BUFFER_BIT, GL_NEAREST);

  Blurred->Bind();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  Program.Use();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, DepthTexture);
  glUniform1i(Program.Uniform("SceneDepth"), 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Scene.GetColorTexture());
  glUniform1i(Program.Uniform("SceneColor"), 0);
  glUniform2f(Program.Uniform("Texel"), 1.0f / static_cast<float>(W), 1.0f / static_cast<float>(H));
  glUniform1f(Program.Uniform("Near"), static_cast<float>(Near));
  glUniform1f(Program.Uniform("Focus"), Lens.FocalDistance);
  glUniform1f(Program.Uniform("Scale"), static_cast<float>(Scale));
  glUniform1f(Program.Uniform("MaxRadius"), MaxBlurRadius(W));
  glBindVertexArray(VertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // The texture stays owned by this pass: the next Apply that draws overwrites it, and a change of
  // size replaces it.
  return Blurred->GetColorTexture();
}
