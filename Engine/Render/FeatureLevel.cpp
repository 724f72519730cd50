/*
 * Decides whether the current machine can run the renderer's desktop GLSL programs and remembers
 * the answer for the process. The version numbers and shading-language text are read from a live
 * context, and FeatureLevelOf turns them into one of two levels without touching OpenGL. A level
 * set for tests is looked at first, then the kept answer, and only then is a context asked.
 */
#include "Render/FeatureLevel.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <optional>

#include "Render/RenderContext.h"

namespace {

constexpr int32_t NeededMajor = 3, NeededMinor = 3;
// GLSL 3.30, as major * 100 + minor.
constexpr int32_t NeededShadingLanguage = 330;

// The minor number counts only when the majors are equal: 4.0 passes a wanted 3.3 although 0 is
// below 3, while 3.2 fails.
bool AtLeast(int32_t Major, int32_t Minor, int32_t WantedMajor, int32_t WantedMinor) {
  return Major > WantedMajor || (Major == WantedMajor && Minor >= WantedMinor);
}

// Desktop GLSL's "<major>.<minor>" at the start, vendor words after it. An ES shading language
// ("OpenGL ES GLSL ES 3.20") runs no desktop program, and an unreadable text none either.
std::optional<int32_t> DesktopShadingLanguage(const std::string& Text) {
  int Major = 0, Minor = 0;
  if (std::sscanf(Text.c_str(), "%d.%d", &Major, &Minor) != 2 || Major < 0 || Minor < 0 || Minor > 99) return std::nullopt;
  // A one-digit minor stands for tens, so "3.3" and "3.30" both give 330 and "4.60" gives 460.
  return Major * 100 + (Minor < 10 ? Minor * 10 : Minor);
}

FGraphicsCapabilities CapabilitiesOfCurrentContext() {
  FGraphicsCapabilities Capabilities;
  // A context too old to know these two queries leaves the fields at 0, which then fails the
  // version test.
  glGetIntegerv(GL_MAJOR_VERSION, &Capabilities.Major);
  glGetIntegerv(GL_MINOR_VERSION, &Capabilities.Minor);
  if (const GLubyte* Text = glGetString(GL_SHADING_LANGUAGE_VERSION)) Capabilities.ShadingLanguageVersion = reinterpret_cast<const char*>(Text);
  return Capabilities;
}

std::optional<ERHIFeatureLevel> Known;
std::optional<ERHIFeatureLevel> ForTesting;

}  // namespace

ERHIFeatureLevel FeatureLevelOf(const FGraphicsCapabilities& Capabilities) {
  const std::optional<int32_t> Shading = DesktopShadingLanguage(Capabilities.ShadingLanguageVersion);
  const bool bRunsTheRenderer = AtLeast(Capabilities.Major, Capabilities.Minor, NeededMajor, NeededMinor) && Shading &&
                                *Shading >= NeededShadingLanguage;
  return bRunsTheRenderer ? ERHIFeatureLevel::SM6 : ERHIFeatureLevel::ES3_1;
}

void SetMaxSupportedFeatureLevelForTesting(std::optional<ERHIFeatureLevel> Level) { ForTesting = Level; }

ERHIFeatureLevel GetMaxSupportedFeatureLevel() {
  // The test level is returned without being stored in Known, so clearing it brings the real
  // answer back.
  if (ForTesting) return *ForTesting;
  if (Known) return *Known;
  if (FRenderContext* Current = FRenderContext::GetCurrent(); Current && Current->MakeCurrent()) {
    Known = FeatureLevelOf(CapabilitiesOfCurrentContext());
    return *Known;
  }
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  // A failure to make a context is kept as ES3_1 too, so later calls don't try again.
  Known = Context ? FeatureLevelOf(CapabilitiesOfCurrentContext()) : ERHIFeatureLevel::ES3_1;
  return *Known;
}
