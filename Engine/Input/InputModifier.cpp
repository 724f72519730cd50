/*
 * Modifiers that keep no state between frames: each builds a new vector from the value it is
 * given.
 */
#include "Input/InputModifier.h"

FVector UInputModifierNegate::ModifyRaw(const FVector& Value, float) const {
  return {bX ? -Value.X : Value.X, bY ? -Value.Y : Value.Y, bZ ? -Value.Z : Value.Z};
}

FVector UInputModifierSwizzleAxis::ModifyRaw(const FVector& V, float) const {
  switch (Order) {
    case EInputAxisSwizzle::YXZ: return {V.Y, V.X, V.Z};
    case EInputAxisSwizzle::ZYX: return {V.Z, V.Y, V.X};
    case EInputAxisSwizzle::XZY: return {V.X, V.Z, V.Y};
    // (1, 2, 3) becomes (2, 3, 1) here and (3, 1, 2) under ZXY.
    case EInputAxisSwizzle::YZX: return {V.Y, V.Z, V.X};
    case EInputAxisSwizzle::ZXY: return {V.Z, V.X, V.Y};
  }
  return V;
}
