/*
 * Draws a brush over the border's full area, then paints one child inside the padding with an
 * adjusted style. The desired size is the child's plus the padding, or the padding alone when the
 * child takes no part in layout. Mouse presses go to the stored handler.
 */
#include "Slate/Widgets/Border.h"

#include "Slate/SlateDrawer.h"

void SBorder::Construct(const FArguments& Args) {
  ChildSlot.HAlign(Args._HAlign).VAlign(Args._VAlign).Padding(Args._Padding);
  ChildSlot.AttachWidget(Args._Content);
  BorderImage = Args._BorderImage;
  ColorAndOpacity = Args._ColorAndOpacity;
  BorderBackgroundColor = Args._BorderBackgroundColor;
  ForegroundColor = Args._ForegroundColor;
  MouseDownHandler = Args._OnMouseButtonDown;
}

FVector2D SBorder::ComputeDesiredSize(double) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return ChildSlot.SlotPadding.Get().GetDesiredSize();
  return ChildSlot.Widget->GetDesiredSize() + ChildSlot.SlotPadding.Get().GetDesiredSize();
}

void SBorder::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  Out.push_back(ArrangeSingleChild(Allotted, ChildSlot.Widget, ChildSlot.SlotPadding.Get(), ChildSlot.HAlignment, ChildSlot.VAlignment));
}

FReply SBorder::OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  // Without a handler the press stays unhandled, just as in the base class.
  return MouseDownHandler ? MouseDownHandler(Geometry, Event) : FReply::Unhandled();
}

void SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                      bool bParentEnabled) const {
  // The brush is tinted by BorderBackgroundColor and not by ColorAndOpacity, which affects the
  // child alone. A null brush draws nothing.
  if (const FSlateBrush* Brush = BorderImage.Get())
    Drawer.DrawBrush(*Brush, Geometry, Style.ColorAndOpacityTint * BorderBackgroundColor.Get().GetColor(Style.ForegroundColor),
                     Style.ForegroundColor);
  // Changes go into a copy, since the incoming style belongs to the caller. The new foreground is
  // resolved against the inherited one, and an unset one leaves that in force.
  FWidgetStyle Inner = Style;
  Inner.BlendColorAndOpacityTint(ColorAndOpacity.Get());
  if (ForegroundColor.IsSet()) Inner.SetForegroundColor(ForegroundColor.Get().GetColor(Style.ForegroundColor));
  PaintArrangedChildren(Args, Geometry, Drawer, Inner, bParentEnabled);
}
