/*
 * Stores a capsule's unscaled size and derives its world size and bounds from the component's
 * scale.
 */
#include "Physics/CapsuleComponent.h"

#include <algorithm>
#include <cmath>

void UCapsuleComponent::InitCapsuleSize(float InRadius, float InHalfHeight) {
  CapsuleRadius = std::max(InRadius, 0.0f);
  // Uses the radius already clamped above: a radius of 50 with a half height of 30 becomes 50 and
  // 50, a sphere.
  CapsuleHalfHeight = std::max(InHalfHeight, CapsuleRadius);
  MarkRenderStateDirty();
}

float UCapsuleComponent::GetScaledCapsuleRadius() const {
  const FVector S = GetComponentScale();
  return CapsuleRadius * float(std::min(std::abs(S.X), std::abs(S.Y)));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const {
  return CapsuleHalfHeight * float(std::abs(GetComponentScale().Z));
}

FBox UCapsuleComponent::GetWorldBounds() const {
  const FVector C = GetComponentLocation();
  const double R = GetScaledCapsuleRadius(), H = GetScaledCapsuleHalfHeight();
  return FBox(C - FVector(R, R, H), C + FVector(R, R, H));
}
