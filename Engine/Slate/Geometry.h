#pragma once
// Where a widget lies on the window: an absolute position, a local size and a scale (a child of
// a scale box lays out at its own size and is drawn scaled).
#include <algorithm>

#include "Core/Math.h"
#include "Slate/SlateTypes.h"

struct FSlateRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr FSlateRect() = default;
  constexpr FSlateRect(double L, double T, double R, double B) : Left(L), Top(T), Right(R), Bottom(B) {}
  constexpr double Width() const { return Right - Left; }
  constexpr double Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(const FVector2D& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  FSlateRect IntersectionWith(const FSlateRect& O) const {
    return {std::max(Left, O.Left), std::max(Top, O.Top), std::min(Right, O.Right), std::min(Bottom, O.Bottom)};
  }
  constexpr FVector2D GetCenter() const { return {(Left + Right) * 0.5, (Top + Bottom) * 0.5}; }
  constexpr bool operator==(const FSlateRect&) const = default;
};

struct FGeometry {
  FVector2D AbsolutePosition;
  FVector2D Size;  // local units
  double Scale = 1.0;

  static FGeometry MakeRoot(const FVector2D& InSize) { return {{0, 0}, InSize, 1.0}; }
  const FVector2D& GetLocalSize() const { return Size; }
  FVector2D GetAbsoluteSize() const { return Size * Scale; }
  FSlateRect GetAbsoluteRect() const {
    return {AbsolutePosition.X, AbsolutePosition.Y, AbsolutePosition.X + Size.X * Scale, AbsolutePosition.Y + Size.Y * Scale};
  }
  // A child at a local offset with a local size, optionally scaled again.
  FGeometry MakeChild(const FVector2D& LocalOffset, const FVector2D& LocalSize, double ChildScale = 1.0) const {
    return {AbsolutePosition + LocalOffset * Scale, LocalSize, Scale * ChildScale};
  }
  FVector2D AbsoluteToLocal(const FVector2D& Absolute) const { return (Absolute - AbsolutePosition) * (1.0 / Scale); }
  bool IsUnderLocation(const FVector2D& Absolute) const { return GetAbsoluteRect().Contains(Absolute); }
};
