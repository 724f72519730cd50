#pragma once
// The process-wide image hook: every model texture becomes a power-of-two mip chain no larger
// than its texture group allows, filtered in the right colour space with the wrap of its
// sampler. Runs on the glTF kit's building threads; it reads only what it is handed.
// The JSON helpers are safe for untrusted documents.
#include <array>
#include <cstdint>
#include <vector>

#include "Gltf/glTFRuntimeParser.h"
#include "Json/Json.h"

class FLumivaleImageHook {
 public:
  // Once per process: captures the size limits of the model and triplanar texture groups and
  // adds FitImageToLimit to the kit's image event.
  static void RegisterImageHook();

  // Limits: [0] the model textures' group, [1] the triplanar group.
  static void FitImageToLimit(const std::array<int32_t, 2>& ImageLimits, const FglTFRuntimeParser& Parser,
                              std::vector<FglTFRuntimeMipMap>& Mips, const FglTFRuntimeImagesConfig& ImagesConfig);
  static void MakeImageMipChain(std::vector<FglTFRuntimeMipMap>& Mips, bool bColour, int32_t Wrap, int32_t Limit);

  // Resize wrap flags of texture T's sampler: 64 across left and right, 128 across top and bottom.
  static int32_t SamplerRepeatFlags(const FJsonValue& Root, int32_t T);
  // Texture T belongs to a material with triplanar mapping of its own textures.
  static bool IsTriplanarImage(const FJsonValue& Root, int32_t T);
  // Some "...Texture" member below Object (colour ones only when asked) names texture T.
  static bool ImageUsedAs(const FJsonValue& Object, int32_t T, bool bColourOnly);
};
