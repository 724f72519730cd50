#pragma once
// The collision of one world: a collision scene over the world's placed geometry (the
// triangles of every colliding static-mesh component, from the mesh's CPU copy, in world
// space), rebuilt before a query only when that geometry changed (a component came, went, or
// moved its revision), never each frame. Game thread only.
#include <cstdint>
#include <vector>

#include "Core/Object.h"
#include "Physics/CollisionScene.h"
#include "Physics/CollisionTypes.h"

class AActor;
class UStaticMeshComponent;
class UWorld;

class FPhysicsScene {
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

 private:
  explicit FPhysicsScene(const UWorld& InWorld) : World(&InWorld) {}
  friend struct FPhysicsSceneRegistry;
  void Refresh();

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
  };
  bool IsUpToDate() const;
  std::vector<FActorState> Actors;
  const UWorld* World;
  FCollisionScene Scene;
  std::vector<FSourceState> Sources;
  bool bBuilt = false;
  double GravityZ = DefaultGravityZ;
};
