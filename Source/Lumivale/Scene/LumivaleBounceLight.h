#pragma once
// Distance fields built at run time: meshes the glTF kit makes have none, so the renderer's
// distance-field lighting (soft sky occlusion in corners and under things) would pass them by.
// Every static mesh of a placed model gets a sparse signed distance field of its geometry, built
// once however many components show it, on a thread of the lighting's own, one after another,
// with its bricks spread over the engine's background pool; Embree answers the closest-point
// queries and the sign rays, its trees made and let go on a second thread of their own. Results
// return to the game thread and are dropped when the work was given up in the meantime.
//
// The pending table lives on the game thread; the generation is atomic and read by the workers,
// which stop at the next brick once it moves on.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Core/PlatformMemory.h"
#include "Scene/DistanceFieldVolumeData.h"

class AActor;
class FThreadPool;
class UStaticMesh;
class UStaticMeshComponent;

// A build's own large buffers, in pages mapped for it alone: gone from the process the moment the
// build lets them go, however it ends, with no heap's lock taken.
template <typename T>
using TBounceLightBuffer = std::vector<T, TMappedPagesAllocator<T>>;

// The geometry a field is built from, shared between the requester and its job.
struct FBounceLightMesh {
  // Level 0's vertex positions (cm, mesh space), then one extra (0, 0, 0) that is not part of
  // the mesh: Embree reads a little past the last vertex it is given.
  TBounceLightBuffer<FVector3f> Positions;
  TBounceLightBuffer<uint32_t> Triangles;        // three vertex indices per kept triangle
  TBounceLightBuffer<uint8_t> TriangleTwoSided;  // per kept triangle
  bool bMostlyTwoSided = false;

  // The opaque and masked sections of the mesh with their materials' two-sidedness; nothing
  // when no triangle is kept.
  static std::shared_ptr<FBounceLightMesh> FromMesh(const UStaticMesh& Mesh);
  std::size_t NumVertices() const { return Positions.empty() ? 0 : Positions.size() - 1; }
};

// The settings of a field's size: "r.DistanceFields.MaxPerMeshResolution" (M) and
// "r.DistanceFields.DefaultVoxelDensity" (D, voxels per centimetre).
struct FBounceLightSizes {
  int32_t MaxPerMeshResolution = 512;
  float VoxelDensity = 0.2f;
};
// The console variables' values; nothing when either is not there. Game thread.
std::optional<FBounceLightSizes> ReadBounceLightSizes();

// Builds the field of Mesh at VoxelScale (the component's largest world scale), spreading the
// bricks over Pool; stops early and answers null once Generation is no longer current. Also null
// when M is at most 1 or Embree fails. A mesh whose longest side would take more bricks than M
// allows gets a lower density on all three axes, so its voxels stay cubes. Any thread: it waits
// while the trees' thread makes and lets go the mesh's tree.
std::shared_ptr<FDistanceFieldVolumeData> BuildBounceLightField(const FBounceLightMesh& Mesh, float VoxelScale, const FBounceLightSizes& Sizes,
                                                                int32_t Generation, FThreadPool& Pool);

// Bricks per axis at most for the setting "r.DistanceFields.MaxPerMeshResolution" = M.
int32_t MaxBricksPerAxis(int32_t MaxPerMeshResolution);

// Game thread: queues the build of the component's mesh (nothing when it has a field already,
// keeps no triangle or has no scale); a mesh being built collects the component as a waiter.
void RequestBounceLight(UStaticMeshComponent* Component);
// Game thread: every waiting and running build is given up.
void CancelBounceLight();
// Game thread: the actor's components stop waiting (before the actor goes).
void ForgetBounceLightOf(const AActor* Actor);
// Game thread: some mesh is still being built.
bool IsBounceLightPending();
// Distance-field lighting is on: the placed scenes ask the kit for lighting cards.
bool IsBounceLightEnabled();
// The generation builds carry; raised by CancelBounceLight.
int32_t CurrentBounceLightGeneration();
