#pragma once
// One mesh's triangles made ready for tracing: an Embree scene in the mesh's own space. The
// build is the costly part (a few tens of milliseconds for a million triangles), so it runs once
// per mesh on whatever thread made the mesh, and the result is shared read-only by every
// component that shows the mesh, in every world; placing it in a world costs only an instance.
// Built over the mesh's own buffers whenever they allow it, so a large model's vertices are not
// held twice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Math.h"

struct FStaticMeshData;
struct RTCSceneTy;

// Who builds the tree of a mesh of one piece (up to 65,536 triangles; a larger mesh is always
// built with Embree's workers).
enum class EOnePieceBuild {
  // The calling thread alone: a model's parts build side by side on the pool, and Embree's
  // workers joining such small trees spent more time waiting for each other than building.
  Alone,
  // The calling thread with Embree's workers: for a caller that builds one mesh after another.
  WithWorkers,
};

class FCollisionMesh {
 public:
  // Safe on any thread. Null when no triangle can block (none, or all broken).
  static std::shared_ptr<const FCollisionMesh> Build(std::shared_ptr<const FStaticMeshData> Data);
  // The same for a mesh with 16-bit indices whose builder still has them 32 bits wide (Embree
  // reads those only): kept rather than copied again. Copied as above when they are not the
  // mesh's own.
  static std::shared_ptr<const FCollisionMesh> Build(std::shared_ptr<const FStaticMeshData> Data, std::vector<uint32_t> WideIndices);
  // Over arrays of its own (x, y, z each; three indices a triangle). Triangles with an index
  // past the positions or a corner that is not finite are dropped.
  static std::shared_ptr<const FCollisionMesh> Build(std::vector<float> Positions, std::vector<uint32_t> Indices,
                                                     EOnePieceBuild OnePiece = EOnePieceBuild::Alone);

  ~FCollisionMesh();
  FCollisionMesh(const FCollisionMesh&) = delete;
  FCollisionMesh& operator=(const FCollisionMesh&) = delete;

  size_t GetTriangleCount() const { return TriangleCount; }
  // Corner 0..2 of a triangle, in the mesh's space.
  FVector GetCorner(uint32_t Triangle, int Corner) const {
    const float* P = Positions + size_t(Indices[size_t(Triangle) * 3 + Corner]) * 3;
    return {P[0], P[1], P[2]};
  }
  RTCSceneTy* GetEmbreeScene() const { return Scene; }
  // The mesh's triangle that Embree names by its geometry and primitive in the mesh's scene (a
  // geometry holds a piece of the triangles, in order).
  static uint32_t TriangleOf(unsigned Geometry, unsigned Primitive) { return static_cast<uint32_t>(Geometry * TrianglesPerPiece + Primitive); }

 private:
  static constexpr size_t TrianglesPerPiece = 65536;
  FCollisionMesh() = default;
  bool Commit(size_t VertexCount, size_t IndexCount, EOnePieceBuild OnePiece);

  // What keeps the buffers alive: the mesh's geometry, or arrays of our own.
  std::shared_ptr<const FStaticMeshData> Shared;
  std::vector<float> OwnPositions;
  std::vector<uint32_t> OwnIndices;
  const float* Positions = nullptr;
  const uint32_t* Indices = nullptr;
  size_t TriangleCount = 0;
  RTCSceneTy* Scene = nullptr;
};
