#pragma once
// Inside the parser (not for use outside Engine/Gltf): the tinygltf model with the checks that
// make reading it safe, and the accessor views the mesh builder reads through.
#include <cstdint>
#include <memory>
#include <vector>

#include "Gltf/TinyGltfInclude.h"
#include "Gltf/glTFRuntimeParser.h"
#include "Image/ImageDecoder.h"

struct FglTFRuntimeParser::FModel {
  tinygltf::Model Gltf;
  // Per glTF image: its pixels, or null when its format is not one we decode.
  std::vector<std::shared_ptr<const FDecodedImage>> Images;
  // Per node: its parent (-1 for roots; a node reached from two parents keeps the first).
  std::vector<int32_t> NodeParents;
};

namespace glTFRuntimeDetail {
// A checked window on an accessor's elements: Count elements of NumComponents components, the
// first at Data, the next Stride bytes on; every element lies inside its buffer.
struct FAccessorView {
  const uint8_t* Data = nullptr;
  std::size_t Count = 0;
  std::size_t Stride = 0;
  int ComponentType = 0;
  int NumComponents = 0;
  bool bNormalized = false;
};

// Checks accessor Index and makes its view. Sparse accessors and accessors without a buffer view
// are refused (no mesh attribute we read uses them).
EglTFRuntimeLoadError ViewAccessor(const tinygltf::Model& Model, int Index, FAccessorView& Out);
// Component C of element I as a float (normalised integers become 0..1 or -1..1).
float ReadFloat(const FAccessorView& View, std::size_t I, int C);
// Element I of an index accessor (unsigned byte, short or int).
uint32_t ReadIndex(const FAccessorView& View, std::size_t I);

bool IsTrianglePrimitive(const tinygltf::Primitive& Primitive);
// The triangles of a primitive as corner indices into its vertices (strips and fans unrolled).
std::vector<uint32_t> TriangleCorners(const tinygltf::Primitive& Primitive, const FAccessorView* Indices, std::size_t NumVertices);

// The picture a texture shows: its "source", or that of "EXT_texture_webp"; -1 for none.
int TextureSource(const tinygltf::Model& Model, const nlohmann::json& Root, int TextureIndex);

// glTF's y-up metres to the world's z-up centimetres.
inline FVector ToWorldPoint(double X, double Y, double Z) { return FVector(-Z, X, Y) * 100.0; }
inline FVector ToWorldDirection(double X, double Y, double Z) { return FVector(-Z, X, Y); }
}  // namespace glTFRuntimeDetail
