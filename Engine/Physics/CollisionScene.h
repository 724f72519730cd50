#pragma once
// A collision scene on Embree: placed parts, each a collision mesh (built once, shared) at a
// place in the world, queried many times: line traces, capsule sweeps, capsule overlaps and the
// teleport-spot search. A part comes or goes as an instance, so changing one part never builds
// the others again; the scene answers with the parts as of the last Commit. Game thread only
// (the per-tag query counts are not guarded).
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Physics/CollisionTypes.h"

class AActor;
class FCollisionMesh;

// One piece of blocking geometry: world-space positions (x, y, z each) and three indices a
// triangle. Safe for untrusted mesh data: triangles with an index past the positions or a
// position that is not finite are dropped.
struct FCollisionBody {
  const AActor* Owner = nullptr;
  const void* Component = nullptr;
  std::vector<float> Positions;
  std::vector<uint32_t> Indices;
};

class FCollisionScene {
 public:
  FCollisionScene();
  ~FCollisionScene();
  FCollisionScene(const FCollisionScene&) = delete;
  FCollisionScene& operator=(const FCollisionScene&) = delete;

  // Replaces all parts by bodies of world-space triangles, and commits.
  void Build(std::vector<FCollisionBody> Bodies);

  using FPartId = uint32_t;
  // Places Mesh with ToWorld; an empty mesh or a flattening transform places nothing and
  // answers nullopt.
  std::optional<FPartId> AddPart(std::shared_ptr<const FCollisionMesh> Mesh, const FTransform& ToWorld, const AActor* Owner,
                                 const void* Component);
  void RemovePart(FPartId Part);
  // Makes the queries see the parts added and removed since the last commit. Costs a build over
  // the parts' boxes, not their triangles.
  void Commit();

  size_t GetTriangleCount() const;
  // How many times the parts changed and were committed (tests and diagnostics of the rule that
  // queries alone never change the scene).
  uint64_t GetCommitCount() const { return CommitCount; }

  // The first blocking triangle on the line from Start to End. Triangles block from both sides.
  bool LineTrace(const FVector& Start, const FVector& End, const FCollisionQueryParams& Params, FHitResult& OutHit) const;

  // Moves the capsule's centre from Start towards End and stops just before the first touch.
  // Geometry that the capsule overlaps at the start blocks only when the move goes deeper.
  bool SweepCapsule(const FVector& Start, const FVector& End, const FCollisionShape& Capsule,
                    const FCollisionQueryParams& Params, FHitResult& OutHit) const;

  // True when the capsule at Center overlaps geometry (by more than a hair).
  bool OverlapCapsule(const FVector& Center, const FCollisionShape& Capsule, const FCollisionQueryParams& Params) const;

  // Moves Location out of blocking geometry: first by pushing out of what it overlaps, then by
  // trying nearby places, nearest first. Answers false, leaving Location alone, when no free
  // place is found within a few capsule sizes.
  bool FindTeleportSpot(FVector& Location, const FCollisionShape& Capsule, const FCollisionQueryParams& Params) const;

  // Queries made under a trace tag since the scene was made.
  uint64_t GetTraceCount(const std::string& TraceTag) const;

  struct FImpl;

 private:
  std::unique_ptr<FImpl> Impl;
  mutable std::map<std::string, uint64_t> TraceCounts;
  uint64_t CommitCount = 0;
};
