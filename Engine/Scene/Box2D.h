#pragma once
// A plan rectangle (x and y, centimetres); invalid until something is added.
#include "Core/Math.h"

struct FBox2D {
  FVector2D Min, Max;
  bool bIsValid = false;
  FBox2D() = default;
  FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
  FBox2D& operator+=(const FBox2D& O) {
    if (!O.bIsValid) return *this;
    if (!bIsValid) return *this = O;
    Min = {std::min(Min.X, O.Min.X), std::min(Min.Y, O.Min.Y)};
    Max = {std::max(Max.X, O.Max.X), std::max(Max.Y, O.Max.Y)};
    return *this;
  }
  bool operator==(const FBox2D&) const = default;
};
