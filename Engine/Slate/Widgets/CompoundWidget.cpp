/*
 * Measures, arranges and paints a widget with a single padded child, and creates the shared null
 * widget. Measuring and arranging apply the same visibility test and padding, so a child left out
 * of layout takes no room, padding included.
 */
#include "Slate/Widgets/CompoundWidget.h"

const std::shared_ptr<SWidget> SNullWidget::NullWidget = [] {
  auto Null = std::make_shared<SNullWidget>();
  // The one instance is shared by its users, so changing its visibility or other state would
  // affect them all.
  Null->SetVisibility(EVisibility::SelfHitTestInvisible);
  return Null;
}();

FVector2D SCompoundWidget::ComputeDesiredSize(double) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return {0, 0};
  return ChildSlot.Widget->GetDesiredSize() + ChildSlot.SlotPadding.Get().GetDesiredSize();
}

void SCompoundWidget::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  Out.push_back(ArrangeSingleChild(Allotted, ChildSlot.Widget, ChildSlot.SlotPadding.Get(), ChildSlot.HAlignment, ChildSlot.VAlignment));
}

void SCompoundWidget::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                              bool bParentEnabled) const {
  FWidgetStyle Inner = Style;
  Inner.BlendColorAndOpacityTint(ColorAndOpacity.Get());
  // Resolved against the incoming foreground, so a colour that refers to the inherited one still
  // works; unset, the parent's passes through.
  if (ForegroundColor.IsSet()) Inner.SetForegroundColor(ForegroundColor.Get().GetColor(Style.ForegroundColor));
  PaintArrangedChildren(Args, Geometry, Drawer, Inner, bParentEnabled);
}
