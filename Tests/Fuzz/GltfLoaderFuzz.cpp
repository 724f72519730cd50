// Feeds arbitrary bytes to the glTF loader and builds whatever it accepts; what each step answers
// does not matter here, only that no input makes it crash or misbehave.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Gltf/glTFRuntimeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FglTFRuntimeConfig Config;
  Config.ImageLimits.MaxPixels = 4096 * 4096;  // keeps the fuzzer within its memory limit
  Config.MaxMeshVertices = 1 << 20;
  Config.MaxUnpackedBytes = 1 << 24;
  const auto Result = FglTFRuntimeParser::FromData(std::vector<uint8_t>(Data, Data + Size), Config);
  if (!Result.Parser) return 0;
  const FglTFRuntimeParser& Parser = *Result.Parser;
  for (int32_t Mesh = 0; Mesh < Parser.NumMeshes(); ++Mesh) {
    FglTFRuntimeMeshBuild Build;
    (void)Parser.BuildStaticMeshData(Mesh, Build);
  }
  FglTFRuntimeMaterialsConfig Materials;
  Materials.bGeneratesMipMaps = true;
  for (int32_t Texture = 0; Texture < Parser.NumTextures(); ++Texture) {
    FglTFRuntimeTextureBuild Build;
    (void)Parser.BuildTexture(Texture, Materials, true, Build);
  }
  for (int32_t Node = 0; Node < Parser.NumNodes(); ++Node) {
    FglTFRuntimeNode Out;
    (void)Parser.LoadNode(Node, Out);
    FglTFRuntimeLight Light;
    if (Out.LightIndex >= 0) (void)Parser.LoadLight(Out.LightIndex, Light);
  }
  for (int32_t Material = 0; Material < Parser.NumMaterials(); ++Material) {
    FglTFRuntimeMaterialDesc Desc;
    (void)Parser.DescribeMaterial(Material, Desc);
  }
  return 0;
}
