#pragma once
// A bar filled left to right by a fraction; without a fraction a marquee runs along it.
#include <optional>

#include "Slate/SlateStyles.h"
#include "Slate/Widget.h"

class SProgressBar : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SProgressBar) : _Style(&FProgressBarStyle::GetDefault()) {}
  SLATE_ARGUMENT(const FProgressBarStyle*, Style)
  SLATE_ATTRIBUTE(std::optional<float>, Percent)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args);
  void SetPercent(TAttribute<std::optional<float>> V) { Percent = std::move(V); }
  std::optional<float> GetPercent() const { return Percent.Get(); }

 protected:
  FVector2D ComputeDesiredSize(double) const override { return {100, 6}; }
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  FProgressBarStyle Style;
  TAttribute<std::optional<float>> Percent;
};
