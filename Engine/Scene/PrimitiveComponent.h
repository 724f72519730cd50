#pragma once
// A scene component that draws or collides. Game thread only.
#include "World/SceneComponent.h"

class AActor;

enum class ECollisionEnabled : uint8_t { NoCollision, QueryOnly, QueryAndPhysics };

class UPrimitiveComponent : public USceneComponent {
 public:
  void SetCollisionEnabled(ECollisionEnabled NewType);
  ECollisionEnabled GetCollisionEnabled() const { return CollisionEnabled; }
  bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }

  void SetCastShadow(bool bNewCastShadow);

  bool CastShadow = true;
  // Beyond this distance from the eye (centimetres, times the view-distance setting) the
  // component is not drawn; 0: drawn at any distance.
  float MaxDrawDistance = 0;

 private:
  ECollisionEnabled CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
};

// Switches collision of every primitive component of the actor on (query and physics) or off.
void SetActorEnableCollision(AActor& Actor, bool bEnable);
