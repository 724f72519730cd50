/*
 * Paints a blurred backdrop behind one child and lays the child out inside padding. The blur works
 * on what the drawer already holds, so it has to run before the child is painted. When the drawer
 * reports that it did not blur, the fallback brush takes its place.
 */
#include "Slate/Widgets/BackgroundBlur.h"

#include "Slate/SlateDrawer.h"

void SBackgroundBlur::Construct(const FArguments& Args) {
  BlurStrength = Args._BlurStrength;
  CornerRadius = Args._CornerRadius;
  Fallback = Args._LowQualityFallbackBrush;
  ChildSlot.Padding(Args._Padding).HAlign(Args._HAlign).VAlign(Args._VAlign).AttachWidget(Args._Content);
}

FVector2D SBackgroundBlur::ComputeDesiredSize(double) const {
  // A child left out of layout still leaves the padding as desired size.
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return ChildSlot.SlotPadding.Get().GetDesiredSize();
  return ChildSlot.Widget->GetDesiredSize() + ChildSlot.SlotPadding.Get().GetDesiredSize();
}

void SBackgroundBlur::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  Out.push_back(ArrangeSingleChild(Allotted, ChildSlot.Widget, ChildSlot.SlotPadding.Get(), ChildSlot.HAlignment, ChildSlot.VAlignment));
}

void SBackgroundBlur::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                              bool bParentEnabled) const {
  const double S = Geometry.Scale;
  // Strength and radii are in slate units and are scaled to match the absolute rectangle: strength
  // 8 at scale 1.5 is passed as 12.
  const bool bBlurred = Drawer.BlurRegion(Geometry.GetAbsoluteRect(), static_cast<float>(BlurStrength.Get() * S),
                                          {CornerRadius.X * S, CornerRadius.Y * S, CornerRadius.Z * S, CornerRadius.W * S}, &Cache);
  // With no blur and a null fallback, nothing is drawn behind the child.
  if (!bBlurred && Fallback) Drawer.DrawBrush(*Fallback, Geometry, Style.ColorAndOpacityTint, Style.ForegroundColor);
  PaintArrangedChildren(Args, Geometry, Drawer, Style, bParentEnabled);
}
