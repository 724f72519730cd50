/*
 * Changes the collision and shadow state of a component, marking its render state dirty only when
 * the value really differs.
 */
#include "Scene/PrimitiveComponent.h"

#include "World/Actor.h"

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled NewType) {
  if (CollisionEnabled == NewType) return;
  CollisionEnabled = NewType;
  MarkRenderStateDirty();
}

void UPrimitiveComponent::SetCastShadow(bool bNewCastShadow) {
  if (CastShadow == bNewCastShadow) return;
  CastShadow = bNewCastShadow;
  MarkRenderStateDirty();
}

// Switching on gives QueryAndPhysics to each primitive component, even to one that was QueryOnly
// before.
void SetActorEnableCollision(AActor& Actor, bool bEnable) {
  std::vector<UPrimitiveComponent*> Primitives;
  Actor.GetComponents(Primitives);
  for (UPrimitiveComponent* P : Primitives)
    P->SetCollisionEnabled(bEnable ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
}
