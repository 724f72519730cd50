#pragma once
// Modifiers change a key's raw value before it reaches its action, in the order they are
// attached to the key's mapping.
#include "Core/Object.h"
#include "Input/InputAction.h"

class UInputModifier : public UObject {
 public:
  virtual FVector ModifyRaw(const FVector& Value, float DeltaSeconds) const = 0;
};

// Flips the sign of the chosen axes.
class UInputModifierNegate : public UInputModifier {
 public:
  bool bX = true, bY = true, bZ = true;
  FVector ModifyRaw(const FVector& Value, float DeltaSeconds) const override;
};

enum class EInputAxisSwizzle : uint8_t { YXZ, ZYX, XZY, YZX, ZXY };

// Reorders the axes; the default exchanges x and y, so a key's 1 lands on the y axis.
class UInputModifierSwizzleAxis : public UInputModifier {
 public:
  EInputAxisSwizzle Order = EInputAxisSwizzle::YXZ;
  FVector ModifyRaw(const FVector& Value, float DeltaSeconds) const override;
};

// Scales each axis.
class UInputModifierScalar : public UInputModifier {
 public:
  FVector Scalar = FVector::One();
  FVector ModifyRaw(const FVector& Value, float) const override { return Value * Scalar; }
};
