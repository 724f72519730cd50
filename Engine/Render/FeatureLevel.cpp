#include "Render/FeatureLevel.h"

#include <epoxy/gl.h>

#include <optional>

#include "Render/RenderContext.h"

namespace {
ERHIFeatureLevel LevelOfCurrentContext() {
  GLint Major = 0, Minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &Major);
  glGetIntegerv(GL_MINOR_VERSION, &Minor);
  return Major > 3 || (Major == 3 && Minor >= 3) ? ERHIFeatureLevel::SM6 : ERHIFeatureLevel::ES3_1;
}
}  // namespace

namespace {
std::optional<ERHIFeatureLevel> Known;
std::optional<ERHIFeatureLevel> ForTesting;
}  // namespace

void SetMaxSupportedFeatureLevelForTesting(std::optional<ERHIFeatureLevel> Level) { ForTesting = Level; }

ERHIFeatureLevel GetMaxSupportedFeatureLevel() {
  if (ForTesting) return *ForTesting;
  if (Known) return *Known;
  if (FRenderContext* Current = FRenderContext::GetCurrent(); Current && Current->MakeCurrent()) {
    Known = LevelOfCurrentContext();
    return *Known;
  }
  ERenderContextError Error = ERenderContextError::None;
  auto Context = FRenderContext::CreateHeadless(Error);
  Known = Context ? LevelOfCurrentContext() : ERHIFeatureLevel::ES3_1;
  return *Known;
}
