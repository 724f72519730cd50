#pragma once
// An input action: a named thing the user can do, with the kind of value it carries.
#include "Core/Math.h"
#include "Core/Object.h"

enum class EInputActionValueType : uint8_t { Boolean = 0, Axis1D = 1, Axis2D = 2, Axis3D = 3 };

// The value of an action or a key, up to three axes; a Boolean is "on" when any axis is not 0.
struct FInputActionValue {
  EInputActionValueType Type = EInputActionValueType::Boolean;
  FVector Value;

  FInputActionValue() = default;
  FInputActionValue(EInputActionValueType InType, const FVector& InValue) : Type(InType), Value(InValue) { Shape(); }
  bool GetBool() const { return !Value.IsNearlyZero(0); }
  float GetAxis1D() const { return float(Value.X); }
  FVector2D GetAxis2D() const { return {Value.X, Value.Y}; }
  FVector GetAxis3D() const { return Value; }
  double GetMagnitudeSq() const { return Value.SizeSquared(); }

 private:
  // Axes the type does not have are dropped, so values of different keys compare fairly.
  void Shape() {
    if (Type == EInputActionValueType::Boolean) Value = {Value.IsNearlyZero(0) ? 0.0 : 1.0, 0, 0};
    if (Type == EInputActionValueType::Axis1D) Value = {Value.X, 0, 0};
    if (Type == EInputActionValueType::Axis2D) Value.Z = 0;
  }
};

class UInputAction : public UObject {
 public:
  EInputActionValueType ValueType = EInputActionValueType::Boolean;
};
