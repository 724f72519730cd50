#pragma once
// The geometry of one static mesh, as the renderer draws it and the collision scene traces it.
// Built once (on any thread), then shared read-only: a `std::shared_ptr<const FStaticMeshData>`
// may be read from every thread at once. Units are the engine's (centimetres, z up).
//
// Winding: the world is left-handed (x forward, y right, z up), so a triangle (A, B, C) faces the
// side from which its corners run counter-clockwise on screen; (C - A) x (B - A) points to that
// side, and so do the normals. Tangents carry the bitangent's sign in W:
// bitangent = W * (normal x tangent).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/Math.h"

struct FVector2f {
  float X = 0, Y = 0;
  constexpr bool operator==(const FVector2f&) const = default;
};
struct FVector3f {
  float X = 0, Y = 0, Z = 0;
  constexpr bool operator==(const FVector3f&) const = default;
  FVector ToVector() const { return {X, Y, Z}; }
};
// A tangent: direction in X, Y, Z and the bitangent's sign (+1 or -1) in W.
struct FVector4f {
  float X = 0, Y = 0, Z = 0, W = 0;
  constexpr bool operator==(const FVector4f&) const = default;
};

// Triangle list indices in 16 or 32 bits; 16 bits whenever every vertex index fits.
class FMeshIndexBuffer {
 public:
  // Chooses the width from the largest index; 32-bit indices handed over are kept as they are.
  void Assign(const std::vector<uint32_t>& Indices);
  void Assign(std::vector<uint32_t>&& Indices);
  // The same with the largest of Indices found already (a mesh builder sees every index once
  // anyway). Indices kept in 16 bits are copied, and the array handed over is left as it was.
  void Assign(std::vector<uint32_t>&& Indices, uint32_t Largest);
  bool Is32Bit() const { return b32Bit; }
  std::size_t Num() const { return b32Bit ? Indices32.size() : Indices16.size(); }
  uint32_t Get(std::size_t I) const { return b32Bit ? Indices32[I] : Indices16[I]; }
  // The largest index (0 when there are none), found at Assign: checking a mesh of millions of
  // triangles against its vertices needs no second pass over them on the thread that takes it.
  uint32_t Largest() const { return LargestIndex; }
  const std::vector<uint16_t>& Data16() const { return Indices16; }
  const std::vector<uint32_t>& Data32() const { return Indices32; }

 private:
  // Indices whose largest (given) fits in 16 bits.
  void AssignNarrow(const std::vector<uint32_t>& Indices, uint32_t Largest);
  bool b32Bit = false;
  uint32_t LargestIndex = 0;
  std::vector<uint16_t> Indices16;
  std::vector<uint32_t> Indices32;
};

// A run of triangles drawn with one material slot of the mesh.
struct FStaticMeshSection {
  int32_t MaterialIndex = 0;
  uint32_t FirstIndex = 0;    // into the index buffer
  uint32_t NumTriangles = 0;
  uint32_t MinVertexIndex = 0;
  uint32_t MaxVertexIndex = 0;
};

struct FStaticMeshData {
  // One entry per vertex in each array that is not empty; Normals and Tangents are either empty
  // or as long as Positions, and each UV channel is as long as Positions.
  std::vector<FVector3f> Positions;
  std::vector<FVector3f> Normals;
  std::vector<FVector4f> Tangents;
  std::vector<std::vector<FVector2f>> UVChannels;
  FMeshIndexBuffer Indices;
  std::vector<FStaticMeshSection> Sections;
  FBox LocalBounds;  // around Positions; invalid when there are none

  std::size_t NumVertices() const { return Positions.size(); }
  std::size_t NumTriangles() const { return Indices.Num() / 3; }
  // Recomputes LocalBounds from Positions.
  void UpdateBounds();
  // True when every array has the length it should, every index names a vertex and every
  // section lies inside the index buffer and names a slot below NumMaterials.
  bool IsConsistent(std::size_t NumMaterials) const;
};
