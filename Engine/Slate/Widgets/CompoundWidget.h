#pragma once
// A widget made of other widgets: one child slot, a colour multiplier and an optional
// foreground colour for what lies inside.
#include <optional>

#include "Slate/SlateColor.h"
#include "Slate/Widget.h"
#include "Slate/Widgets/Slot.h"

class SCompoundWidget : public SWidget {
 public:
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  void SetColorAndOpacity(TAttribute<FLinearColor> V) { ColorAndOpacity = std::move(V); }
  void SetForegroundColor(TAttribute<FSlateColor> V) { ForegroundColor = std::move(V); }

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;
  FSimpleSlot ChildSlot;
  TAttribute<FLinearColor> ColorAndOpacity{FLinearColor::White()};
  TAttribute<FSlateColor> ForegroundColor;
};
