#include "Physics/CollisionMesh.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>

#include "Physics/EmbreeDevice.h"
#include "Scene/StaticMeshData.h"

FCollisionMesh::~FCollisionMesh() {
  if (Scene) rtcReleaseScene(Scene);
}

bool FCollisionMesh::Commit(size_t VertexCount, size_t IndexCount, EOnePieceBuild OnePiece) {
  TriangleCount = IndexCount / 3;
  RTCDevice Device = FEmbreeDevice::Get();
  if (!Device || TriangleCount == 0) return false;
  Scene = rtcNewScene(Device);
  // Compact: a million triangles' tree takes about a quarter less memory while a model places,
  // and the person's traces stay far under a millisecond a frame.
  rtcSetSceneFlags(Scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION | RTC_SCENE_FLAG_COMPACT);
  // The person's few traces a frame hardly feel a looser tree, while a model waits on the build:
  // the quick build is the better trade (half the time for a million triangles).
  rtcSetSceneBuildQuality(Scene, RTC_BUILD_QUALITY_LOW);
  // One geometry a piece of the triangles: Embree builds each piece's tree on a thread of its own
  // and then one over the pieces, where a single tree of a million triangles keeps its threads
  // waiting on each other (measured: about half the time).
  for (size_t Piece = 0; Piece * TrianglesPerPiece < TriangleCount; ++Piece) {
    const size_t First = Piece * TrianglesPerPiece, Count = std::min(TrianglesPerPiece, TriangleCount - First);
    RTCGeometry Geometry = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree drops on its own the triangles that name a missing vertex or a corner that is not
    // finite, so shared geometry needs no cleaning.
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, Positions, 0, sizeof(float) * 3, VertexCount);
    rtcSetSharedGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, Indices, First * 3 * sizeof(uint32_t), sizeof(uint32_t) * 3, Count);
    // Each piece's own tree is built the quick way too (Morton codes rather than surface-area
    // splits): a million triangles in about half the time, a model of 20 parts of 50,000 placed
    // about a fifth sooner for ~12 MiB more of trees, and a person's traces hardly feel it.
    rtcSetGeometryBuildQuality(Geometry, RTC_BUILD_QUALITY_LOW);
    rtcCommitGeometry(Geometry);
    rtcAttachGeometryByID(Scene, Geometry, static_cast<unsigned>(Piece));
    rtcReleaseGeometry(Geometry);
  }
  // A model of 20 parts of 50,000 triangles spent a third of its placing's processor time in
  // Embree while its parts built with the workers, much of it spinning; alone, about a quarter
  // less in all.
  const bool bAlone = TriangleCount <= TrianglesPerPiece && OnePiece == EOnePieceBuild::Alone;
  FEmbreeDevice::Commit(Scene, bAlone ? EEmbreeBuild::CallerOnly : EEmbreeBuild::Shared);
  return true;
}

std::shared_ptr<const FCollisionMesh> FCollisionMesh::Build(std::shared_ptr<const FStaticMeshData> Data) { return Build(std::move(Data), {}); }

std::shared_ptr<const FCollisionMesh> FCollisionMesh::Build(std::shared_ptr<const FStaticMeshData> Data, std::vector<uint32_t> WideIndices) {
  if (!Data || Data->Positions.empty() || Data->NumTriangles() == 0) return nullptr;
  std::shared_ptr<FCollisionMesh> Mesh(new FCollisionMesh());
  const size_t VertexCount = Data->Positions.size();
  // Embree reads a vertex as 16 bytes, so the last one needs room for a float after it; mesh
  // builders keep that room, and a mesh without it is copied.
  if (Data->Positions.capacity() > VertexCount) {
    Mesh->Positions = &Data->Positions.front().X;
  } else {
    Mesh->OwnPositions.reserve(VertexCount * 3 + 1);
    for (const FVector3f& P : Data->Positions) Mesh->OwnPositions.insert(Mesh->OwnPositions.end(), {P.X, P.Y, P.Z});
    Mesh->OwnPositions.push_back(0.0f);
    Mesh->Positions = Mesh->OwnPositions.data();
  }
  // Embree takes 32-bit indices only; 16-bit ones belong to meshes of at most 65536 vertices.
  if (Data->Indices.Is32Bit()) {
    Mesh->Indices = Data->Indices.Data32().data();
  } else {
    const std::vector<uint16_t>& Narrow = Data->Indices.Data16();
    if (std::equal(Narrow.begin(), Narrow.end(), WideIndices.begin(), WideIndices.end())) Mesh->OwnIndices = std::move(WideIndices);
    else Mesh->OwnIndices.assign(Narrow.begin(), Narrow.end());
    Mesh->Indices = Mesh->OwnIndices.data();
  }
  const size_t IndexCount = Data->Indices.Num() / 3 * 3;
  Mesh->Shared = std::move(Data);
  if (!Mesh->Commit(VertexCount, IndexCount, EOnePieceBuild::Alone)) return nullptr;
  return Mesh;
}

std::shared_ptr<const FCollisionMesh> FCollisionMesh::Build(std::vector<float> Positions, std::vector<uint32_t> Indices, EOnePieceBuild OnePiece) {
  const size_t VertexCount = Positions.size() / 3;
  Positions.resize(VertexCount * 3);
  // Our own triangles are read back by index, so broken ones must not stay in the arrays.
  std::vector<uint32_t> Kept;
  Kept.reserve(Indices.size() / 3 * 3);
  for (size_t T = 0; T + 2 < Indices.size(); T += 3) {
    bool bGood = true;
    for (size_t I = 0; I < 3 && bGood; ++I) {
      const uint32_t V = Indices[T + I];
      bGood = V < VertexCount && std::isfinite(Positions[V * 3]) && std::isfinite(Positions[V * 3 + 1]) && std::isfinite(Positions[V * 3 + 2]);
    }
    if (bGood) Kept.insert(Kept.end(), Indices.begin() + T, Indices.begin() + T + 3);
  }
  Positions.push_back(0.0f);
  std::shared_ptr<FCollisionMesh> Mesh(new FCollisionMesh());
  Mesh->OwnPositions = std::move(Positions);
  Mesh->OwnIndices = std::move(Kept);
  Mesh->Positions = Mesh->OwnPositions.data();
  Mesh->Indices = Mesh->OwnIndices.data();
  if (!Mesh->Commit(VertexCount, Mesh->OwnIndices.size(), OnePiece)) return nullptr;
  return Mesh;
}
