#pragma once
// What traces and sweeps take and answer. The shapes are the engine's: lines and upright
// capsules; everything is in world centimetres.
#include <string>
#include <vector>

#include "Core/Math.h"

class AActor;

// Channels a query runs on. Placed geometry blocks every channel; the channel names the
// query's purpose for callers that keep them apart.
enum class ECollisionChannel : uint8_t { Visibility, Camera, Pawn };

struct FCollisionQueryParams {
  // A label for the query; counted per label by the collision scene (see GetTraceCount).
  std::string TraceTag;
  // Against the triangles themselves; the only collision placed geometry has here.
  bool bTraceComplex = true;
  // Geometry of these actors is passed over. Pointers are compared, never followed.
  std::vector<const AActor*> IgnoredActors;

  FCollisionQueryParams() = default;
  FCollisionQueryParams(std::string InTraceTag, bool bInTraceComplex, const AActor* IgnoreActor = nullptr)
      : TraceTag(std::move(InTraceTag)), bTraceComplex(bInTraceComplex) {
    AddIgnoredActor(IgnoreActor);
  }
  void AddIgnoredActor(const AActor* Actor) {
    if (Actor) IgnoredActors.push_back(Actor);
  }
  bool IsIgnored(const AActor* Actor) const {
    for (const AActor* A : IgnoredActors)
      if (A == Actor) return true;
    return false;
  }
  // Single components of an actor passed over (a pane of glass in a wall). Compared only.
  std::vector<const void*> IgnoredComponents;
  void AddIgnoredComponent(const void* Component) {
    if (Component) IgnoredComponents.push_back(Component);
  }
  bool IsComponentIgnored(const void* Component) const {
    for (const void* C : IgnoredComponents)
      if (C == Component) return true;
    return false;
  }
};

// An upright capsule: the core segment runs HalfHeight - Radius above and below the centre.
struct FCollisionShape {
  double Radius = 0;
  double HalfHeight = 0;
  static FCollisionShape MakeCapsule(double InRadius, double InHalfHeight) {
    return {std::max(InRadius, 0.0), std::max(InHalfHeight, std::max(InRadius, 0.0))};
  }
  double CoreHalfLength() const { return HalfHeight - Radius; }
};

struct FHitResult {
  bool bBlockingHit = false;
  // The shape already overlapped geometry at the start and moves further into it.
  bool bStartPenetrating = false;
  // Fraction of the way from TraceStart to TraceEnd where the query stopped (1 without a hit).
  double Time = 1;
  double Distance = 0;
  // Where the line's end or the shape's centre stops.
  FVector Location;
  // The touched point of the geometry.
  FVector ImpactPoint;
  // For sweeps: away from the geometry towards the shape; for lines the same as ImpactNormal.
  FVector Normal;
  // The touched triangle's face normal, turned to face the query.
  FVector ImpactNormal;
  double PenetrationDepth = 0;
  // The actor whose geometry was hit (compare only; it may be gone after the frame).
  const AActor* HitActor = nullptr;
  const void* HitComponent = nullptr;
  FVector TraceStart, TraceEnd;
};
