/*
 * Declares a childless progress indicator that is set up once by Construct and then painted from
 * its members and the current time.
 */
#pragma once
// A ring of dots that turns while something is under way.
#include "Slate/Widget.h"

class SCircularThrobber : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SCircularThrobber) : _NumPieces(6), _Period(0.75f), _Radius(16.0f), _ColorAndOpacity(FSlateColor(FLinearColor::White())) {}
  SLATE_ARGUMENT(int32_t, NumPieces)
  SLATE_ARGUMENT(float, Period)
  SLATE_ARGUMENT(float, Radius)
  SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args);
  float GetRadius() const { return Radius; }
  void SetColorAndOpacity(TAttribute<FSlateColor> V) { ColorAndOpacity = std::move(V); }

 protected:
  // Radius decides only the size asked for, 32 by 32 at the default of 16; the painted ring fits
  // whatever size is allotted.
  FVector2D ComputeDesiredSize(double) const override { return {Radius * 2.0, Radius * 2.0}; }
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  int32_t NumPieces = 6;
  float Period = 0.75f;
  float Radius = 16.0f;
  TAttribute<FSlateColor> ColorAndOpacity;
};
