#pragma once
// Lays its child out at the child's own size and draws it scaled to fit or to fill the area
// (cropped on the long side, never letterboxed), aligned inside it.
#include "Slate/Widgets/Slot.h"

class SScaleBox : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SScaleBox) : _Stretch(EStretch::ScaleToFit), _UserSpecifiedScale(1.0f), _HAlign(HAlign_Center), _VAlign(VAlign_Center) {}
  SLATE_ARGUMENT(EStretch, Stretch)
  SLATE_ARGUMENT(float, UserSpecifiedScale)
  SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
  SLATE_ARGUMENT(EVerticalAlignment, VAlign)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args);
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  // The scale the child is drawn at inside an area of that size.
  double ScaleFor(const FVector2D& Area) const;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;

 private:
  FSimpleSlot ChildSlot;
  EStretch Stretch = EStretch::ScaleToFit;
  float UserScale = 1.0f;
};
