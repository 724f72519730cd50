#pragma once
// The highest rendering feature level this machine offers the renderer. The scene renderer's
// programs are GLSL 3.30 ("#version 330 core") on an OpenGL 3.3 core context, which it counts
// as the shader-model-6 level; a machine that offers less gets only the mobile level.
// Everything the renderer draws with (texture buffers, instanced attributes, explicit attribute
// locations, float and multisampled render targets, depth-compare sampling, 3D textures) is core
// at that version; the one extension it uses, anisotropic filtering, is optional and asked for
// where it is used, so no extension decides the level.
#include <cstdint>
#include <optional>
#include <string>

enum class ERHIFeatureLevel : int32_t { ES3_1 = 1, SM5 = 3, SM6 = 4 };

// What a context says of itself: its version and its shading-language version text
// ("4.60", "3.30 NVIDIA via Cg compiler", "OpenGL ES GLSL ES 3.20").
struct FGraphicsCapabilities {
  int32_t Major = 0;
  int32_t Minor = 0;
  std::string ShadingLanguageVersion;
};

// The level those capabilities reach.
[[nodiscard]] ERHIFeatureLevel FeatureLevelOf(const FGraphicsCapabilities& Capabilities);

// Asks the current render context, or makes a headless one once to ask; the answer is kept.
[[nodiscard]] ERHIFeatureLevel GetMaxSupportedFeatureLevel();
// Tests of a machine without the graphics the renderer needs: the answer is that level while
// set; none asks the machine again.
void SetMaxSupportedFeatureLevelForTesting(std::optional<ERHIFeatureLevel> Level);
