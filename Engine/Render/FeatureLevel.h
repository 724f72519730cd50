#pragma once
// The highest rendering feature level this machine offers the renderer. The scene renderer
// needs an OpenGL 3.3 core context, which it counts as the shader-model-6 level; a machine
// where no such context can be made offers only the mobile level.
#include <cstdint>
#include <optional>

enum class ERHIFeatureLevel : int32_t { ES3_1 = 1, SM5 = 3, SM6 = 4 };

// Asks the current render context, or makes a headless one once to ask; the answer is kept.
ERHIFeatureLevel GetMaxSupportedFeatureLevel();
// Tests of a machine without the graphics the renderer needs: the answer is that level while
// set; none asks the machine again.
void SetMaxSupportedFeatureLevelForTesting(std::optional<ERHIFeatureLevel> Level);
