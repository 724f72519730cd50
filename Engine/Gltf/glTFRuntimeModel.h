#pragma once
// Inside the parser (not for use outside Engine/Gltf): the tinygltf model with the checks that
// make reading it safe, and the accessor views the mesh builder reads through.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Gltf/TinyGltfInclude.h"
#include "Gltf/glTFRuntimeParser.h"
#include "Image/ImageDecoder.h"

namespace glTFRuntimeDetail {
// One glTF image. The decoded picture is held only until the textures that show it are built (a
// 2048² picture is 16 MiB, its encoded bytes a small part of that); the last of them takes its
// pixels over. After that, and for a picture no texture shows, it is decoded again from the
// encoded bytes when asked for.
struct FModelImage {
  // The picture's bytes, empty when its format is not one we decode: inside tinygltf's buffer
  // for a picture in a buffer view (no copy), else in Unpacked.
  std::span<const uint8_t> Encoded;
  std::vector<uint8_t> Unpacked;
  std::shared_ptr<FDecodedImage> Decoded;
  int32_t TexturesToBuild = 0;

  FModelImage() = default;
  FModelImage(FModelImage&&) = default;  // Unpacked's storage moves with it, so Encoded stays good
  FModelImage& operator=(FModelImage&&) = default;
  FModelImage(const FModelImage&) = delete;
};
}  // namespace glTFRuntimeDetail

struct FglTFRuntimeParser::FModel {
  tinygltf::Model Gltf;
  std::vector<glTFRuntimeDetail::FModelImage> Images;
  std::mutex ImagesMutex;  // guards Decoded and TexturesToBuild: textures are built on several threads
  // The picture of image Index, null when there is none; held or decoded anew.
  std::shared_ptr<const FDecodedImage> Picture(int32_t Index, const FImageLimits& Limits);
  // The picture of image Index for a texture that shows it, counted as built: the last such
  // texture takes the held pixels over (no copy of 16 MiB) unless someone still reads them.
  // False when there is no picture.
  bool TakePictureForTexture(int32_t Index, const FImageLimits& Limits, FDecodedImage& Out);
  // Per node: its parent (-1 for roots; a node reached from two parents keeps the first).
  std::vector<int32_t> NodeParents;
  // Per mesh, what the early jobs did with it; a placing takes a build once. GeometryBuilt: its
  // geometry is in Build, its collision still being built by the job.
  enum class EEarlyMesh : uint8_t { NotEarly, Waiting, Building, GeometryBuilt, Built, Taken };
  struct FEarlyMesh {
    EEarlyMesh State = EEarlyMesh::NotEarly;
    FglTFRuntimeMeshBuild Build;
  };
  std::vector<FEarlyMesh> EarlyMeshes;
  std::size_t EarlyMeshesCursor = 0;  // none before it is waiting
  std::mutex EarlyMeshesMutex;
  std::condition_variable EarlyMeshBuilt;
  // Per image, under ImagesMutex: its decoded picture is there, or will not come from the parse
  // (the early texture jobs wait for it); all are settled when the parse ends, whatever its end.
  std::vector<bool> PictureSettled;
  bool bParseEnded = false;
  std::condition_variable PictureReady;
  // The textures the early jobs build, in the order the meshes need them.
  struct FEarlyTexture {
    FglTFRuntimeTextureNeed Need;
    EEarlyMesh State = EEarlyMesh::Waiting;
    bool bBuilt = false;
    FglTFRuntimeTextureBuild Build;
  };
  std::vector<FEarlyTexture> EarlyTextures;
  std::size_t EarlyTexturesCursor = 0;  // none before it is waiting
  int32_t EarlyTexturesBuilding = 0;
  bool bEarlyTexturesClosed = false;  // a placing has asked: no early job starts another
  std::mutex EarlyTexturesMutex;
  std::condition_variable EarlyTextureBuilt;
  // For a parse that failed: no early build starts any more, and those running have ended.
  void StopEarlyBuilds();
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

// A value of type T at P, whatever P's alignment.
template <class T>
inline T LoadUnaligned(const uint8_t* P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

// Component C of element I as a float (normalised integers become 0..1 or -1..1). Inline, as
// the mesh builder reads millions of them.
inline float ReadFloat(const FAccessorView& View, std::size_t I, int C) {
  const uint8_t* P = View.Data + I * View.Stride;
  switch (View.ComponentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return LoadUnaligned<float>(P + 4 * C);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const float V = LoadUnaligned<uint8_t>(P + C);
      return View.bNormalized ? V / 255.0f : V;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const float V = LoadUnaligned<int8_t>(P + C);
      return View.bNormalized ? std::max(V / 127.0f, -1.0f) : V;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const float V = LoadUnaligned<uint16_t>(P + 2 * C);
      return View.bNormalized ? V / 65535.0f : V;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const float V = LoadUnaligned<int16_t>(P + 2 * C);
      return View.bNormalized ? std::max(V / 32767.0f, -1.0f) : V;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return static_cast<float>(LoadUnaligned<uint32_t>(P + 4 * C));
    default: return 0.0f;
  }
}

// Element I of an index accessor (unsigned byte, short or int).
inline uint32_t ReadIndex(const FAccessorView& View, std::size_t I) {
  const uint8_t* P = View.Data + I * View.Stride;
  switch (View.ComponentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return LoadUnaligned<uint8_t>(P);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return LoadUnaligned<uint16_t>(P);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return LoadUnaligned<uint32_t>(P);
    default: return std::numeric_limits<uint32_t>::max();
  }
}

bool IsTrianglePrimitive(const tinygltf::Primitive& Primitive);
// How many triangles a primitive of that many indices (or vertices, unindexed) makes.
inline std::size_t NumTrianglesOf(const tinygltf::Primitive& Primitive, std::size_t NumCorners) {
  if (Primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP || Primitive.mode == TINYGLTF_MODE_TRIANGLE_FAN) return NumCorners > 2 ? NumCorners - 2 : 0;
  return NumCorners / 3;
}
// Calls Emit(A, B, C) with the corner indices into its vertices of the primitive's triangles
// First up to End (as NumTrianglesOf counts them), in order (strips and fans unrolled), so that
// parts of one primitive can be walked apart.
template <class FEmit>
void ForEachTriangleIn(const tinygltf::Primitive& Primitive, const FAccessorView* Indices, std::size_t NumVertices, std::size_t First,
                       std::size_t End, FEmit&& Emit) {
  auto At = [&](std::size_t I) { return Indices ? ReadIndex(*Indices, I) : static_cast<uint32_t>(I); };
  End = std::min(End, NumTrianglesOf(Primitive, Indices ? Indices->Count : NumVertices));
  if (Primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    // Every second triangle of a strip turns the other way; swap to keep the winding.
    for (std::size_t T = First; T < End; ++T) {
      if (T % 2 == 0) Emit(At(T), At(T + 1), At(T + 2));
      else Emit(At(T + 1), At(T), At(T + 2));
    }
  } else if (Primitive.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
    for (std::size_t T = First; T < End; ++T) Emit(At(0), At(T + 1), At(T + 2));
  } else {
    for (std::size_t T = First; T < End; ++T) Emit(At(3 * T), At(3 * T + 1), At(3 * T + 2));
  }
}

// The picture a texture shows: its "source", or that of "EXT_texture_webp"; -1 for none.
int TextureSource(const tinygltf::Model& Model, const nlohmann::json& Root, int TextureIndex);

// glTF's y-up metres to the world's z-up centimetres.
inline FVector ToWorldPoint(double X, double Y, double Z) { return FVector(-Z, X, Y) * 100.0; }
inline FVector ToWorldDirection(double X, double Y, double Z) { return FVector(-Z, X, Y); }
}  // namespace glTFRuntimeDetail
