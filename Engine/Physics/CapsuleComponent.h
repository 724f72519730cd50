#pragma once
// An upright capsule: the collision shape of a character. It is not part of the placed
// geometry; its owner sweeps it through the world (Physics/PhysicsScene.h).
#include "Physics/CollisionTypes.h"
#include "Scene/PrimitiveComponent.h"

class UCapsuleComponent : public UPrimitiveComponent {
 public:
  // Half height includes the rounded ends, so it is never less than the radius.
  void InitCapsuleSize(float InRadius, float InHalfHeight);
  float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
  float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
  // The radius times the smaller horizontal world scale; the half height times the z scale.
  float GetScaledCapsuleRadius() const;
  float GetScaledCapsuleHalfHeight() const;
  FCollisionShape GetCollisionShape() const {
    return FCollisionShape::MakeCapsule(GetScaledCapsuleRadius(), GetScaledCapsuleHalfHeight());
  }
  FBox GetWorldBounds() const override;

 private:
  float CapsuleRadius = 34.0f;
  float CapsuleHalfHeight = 88.0f;
};
