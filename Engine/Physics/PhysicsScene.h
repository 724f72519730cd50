#pragma once
// The collision of one world: a collision scene over the world's placed geometry (the
// triangles of every colliding static-mesh component, from the mesh's CPU copy), one part a
// component. When a component comes, goes, moves or changes its geometry, only its own part is
// placed again. A part's collision mesh is the one the mesh's builder prepared off the game
// thread when it has one (the glTF kit does); otherwise it is built on the thread pool as soon
// as the world's frame sees the component. A query always answers with the world as it is: when
// a part it needs is still building, it waits for that build (or does it, when the pool has not
// started it yet). Game thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Object.h"
#include "Loop/TickableObject.h"
#include "Physics/CollisionScene.h"
#include "Physics/CollisionTypes.h"

class FCollisionMesh;
struct FStaticMeshData;

class AActor;
class UStaticMeshComponent;
class UWorld;

class FPhysicsScene : public FTickableObject {
 public:
  // The world's gravity, cm/s² along z.
  static constexpr double DefaultGravityZ = -980.0;

  // The scene of World, made on first use and dropped once the world is gone.
  static FPhysicsScene& Get(const UWorld& World);

  double GetGravityZ() const { return GravityZ; }
  void SetGravityZ(double InGravityZ) { GravityZ = InGravityZ; }

  bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                                const FCollisionQueryParams& Params);
  bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                            const FCollisionShape& Shape, const FCollisionQueryParams& Params);
  bool OverlapBlockingTestByChannel(const FVector& Center, ECollisionChannel Channel, const FCollisionShape& Shape,
                                    const FCollisionQueryParams& Params);
  // Moves Location out of blocking geometry for a shape, ignoring the actor's own; false
  // (Location unchanged) when no free place is near.
  bool FindTeleportSpot(const AActor* Actor, FVector& Location, const FCollisionShape& Shape);

  // The collision scene, brought up to date with the world.
  const FCollisionScene& GetCollisionScene();

  // Each frame: takes in what changed without waiting, starting the builds it needs. Only for a
  // world whose end can be seen (a shared-owned one), and never once it is gone.
  void Tick(float DeltaSeconds) override;

  // Collision meshes this world built itself (not prepared by the mesh's builder), and how many
  // of those a query had to wait for or build on the game thread (diagnostics and tests).
  uint64_t GetMeshBuildCount() const { return MeshBuildCount; }
  uint64_t GetWaitedBuildCount() const { return WaitedBuildCount; }
  // Collision meshes of this world still on their way.
  bool IsBuilding() const { return !Builds.empty(); }

 private:
  explicit FPhysicsScene(const UWorld& InWorld);
  friend struct FPhysicsSceneRegistry;
  // bWait: every part is placed before it returns; otherwise parts whose mesh is still building
  // are left for a later call.
  void Refresh(bool bWait);
  struct FMeshBuild;
  std::shared_ptr<const FCollisionMesh> MeshFor(const UStaticMeshComponent& Mesh, const std::shared_ptr<const FStaticMeshData>& Data, bool bWait);

  // What the scene was built from. A query compares the actors (cheap: few) and the cached
  // mesh components (no search through the world) before it trusts the built scene.
  struct FActorState {
    const AActor* Actor;
    size_t ComponentCount;
    bool bPendingDestroy;
    bool operator==(const FActorState&) const = default;
  };
  struct FSourceState {
    TWeakObjectPtr<UStaticMeshComponent> Component;
    uint64_t Revision;
    const void* Geometry;
    bool bCollides;
    std::optional<FCollisionScene::FPartId> Part;
    bool bMeshPending = false;  // its collision mesh is still building
  };
  bool IsUpToDate() const;
  std::vector<FActorState> Actors;
  const UWorld* World;
  std::weak_ptr<const UObject> WorldAlive;
  bool bWorldTracked = false;  // the world is shared-owned, so its end can be seen
  FCollisionScene Scene;
  std::vector<FSourceState> Sources;
  // Collision meshes being built for this world, and those built, by geometry.
  std::map<const FStaticMeshData*, std::shared_ptr<FMeshBuild>> Builds;
  std::map<const FStaticMeshData*, std::weak_ptr<const FCollisionMesh>> Built;
  uint64_t MeshBuildCount = 0;
  uint64_t WaitedBuildCount = 0;
  bool bBuilt = false;
  double GravityZ = DefaultGravityZ;
};
