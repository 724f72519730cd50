#pragma once
// A box that collides and is never drawn: its twelve triangles (the extent about the
// component's origin, in its space) join the collision scene like a placed mesh's. Game thread
// only.
#include "Scene/StaticMeshComponent.h"

class UBoxComponent : public UStaticMeshComponent {
 public:
  UBoxComponent();
  // Half the box's size on each axis, in the component's space.
  void SetBoxExtent(const FVector& Extent, bool bUpdateOverlaps = true);
  FVector GetUnscaledBoxExtent() const { return BoxExtent; }
  FVector GetScaledBoxExtent() const { return BoxExtent * GetComponentScale(); }

  FBox GetWorldBounds() const override;
  std::shared_ptr<const FStaticMeshData> GetCollisionData() const override { return Triangles; }

 private:
  FVector BoxExtent{32, 32, 32};
  std::shared_ptr<const FStaticMeshData> Triangles;
};
