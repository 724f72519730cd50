/*
 * Lays children out one after another along the scroll axis, shifted back by Offset, and draws a
 * thumb when they do not fit. ContentLength is the shared measure behind the desired size, the
 * offset limit, the wheel and the thumb, so these agree as long as it counts the same slots and
 * padding as ArrangeChildren.
 */
#include "Slate/Widgets/ScrollBox.h"

#include <algorithm>

#include "Slate/SlateDrawer.h"

void SScrollBox::Construct(const FArguments& Args) {
  Orientation = Args._Orientation;
  WheelStep = Args._WheelStep;
  for (const FSlot& S : Args._Slots) Slots.push_back(std::make_unique<FSlot>(S));
  SetClipping(EWidgetClipping::ClipToBounds);
}

SScrollBox::FSlot& SScrollBox::AddSlot() {
  Slots.push_back(std::make_unique<FSlot>());
  return *Slots.back();
}

void SScrollBox::ForEachChild(const std::function<void(SWidget&)>& Visit) const {
  for (const auto& S : Slots) Visit(*S->Widget);
}

double SScrollBox::ContentLength() const {
  const bool bVertical = Orientation == EOrientation::Vertical;
  double Length = 0;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FVector2D D = S->Widget->GetDesiredSize();
    // The flag asks for the horizontal axis, hence the negation: a vertical box adds top and
    // bottom padding.
    Length += (bVertical ? D.Y : D.X) + S->SlotPadding.Get().GetTotalSpaceAlong(!bVertical);
  }
  return Length;
}

FVector2D SScrollBox::ComputeDesiredSize(double) const {
  const bool bVertical = Orientation == EOrientation::Vertical;
  double Across = 0;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FVector2D D = S->Widget->GetDesiredSize() + S->SlotPadding.Get().GetDesiredSize();
    Across = std::max(Across, bVertical ? D.X : D.Y);
  }
  const double Along = ContentLength();
  return bVertical ? FVector2D{Across, Along} : FVector2D{Along, Across};
}

void SScrollBox::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  const bool bVertical = Orientation == EOrientation::Vertical;
  const double Area = bVertical ? Allotted.Size.Y : Allotted.Size.X;
  // Offset is mutable so that this const pass can pull it into range. With content of 500 in an
  // area of 200 the limit is 300, which is what the huge value from ScrollToEnd becomes; if the
  // content shrinks, the view follows.
  Offset = std::clamp(Offset, 0.0, std::max(0.0, ContentLength() - Area));
  double Position = -Offset;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FMargin Pad = S->SlotPadding.Get();
    const FVector2D D = S->Widget->GetDesiredSize();
    const double Main = bVertical ? D.Y : D.X;
    const double SlotSize = Main + Pad.GetTotalSpaceAlong(!bVertical);
    // Alignment applies across the scroll axis alone. Along it the child gets exactly its desired
    // length, since the content may be longer than the area and there is no space to share out.
    const FAlignmentArrangeResult C = AlignChild(bVertical, bVertical ? Allotted.Size.X : Allotted.Size.Y, bVertical ? D.X : D.Y, Pad,
                                                 bVertical ? static_cast<int>(S->HAlignment) : static_cast<int>(S->VAlignment));
    const double Lead = bVertical ? Pad.Top : Pad.Left;
    const FVector2D OffsetV = bVertical ? FVector2D{C.Offset, Position + Lead} : FVector2D{Position + Lead, C.Offset};
    const FVector2D Size = bVertical ? FVector2D{C.Size, Main} : FVector2D{Main, C.Size};
    Out.push_back({S->Widget, Allotted.MakeChild(OffsetV, Size)});
    Position += SlotSize;
  }
}

FReply SScrollBox::OnMouseWheel(const FGeometry& Geometry, const FPointerEvent& Event) {
  const bool bVertical = Orientation == EOrientation::Vertical;
  const double Area = bVertical ? Geometry.Size.Y : Geometry.Size.X;
  const double Max = std::max(0.0, ContentLength() - Area);
  // With nothing to scroll, the event is left for a widget further out.
  if (Max <= 0) return FReply::Unhandled();
  const double Before = Offset;
  // A positive delta moves towards the start: from 40, a delta of 1 with a step of 48 gives -8,
  // clamped to 0.
  Offset = std::clamp(Offset - Event.GetWheelDelta() * WheelStep, 0.0, Max);
  // At either end the offset does not change and the wheel is reported unhandled, so an enclosing
  // scroll box can carry on.
  return Offset != Before ? FReply::Handled() : FReply::Unhandled();
}

void SScrollBox::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                         bool bParentEnabled) const {
  // Children go first so that the thumb is drawn over them.
  PaintArrangedChildren(Args, Geometry, Drawer, Style, bParentEnabled);
  // A thin thumb shows where the view lies when the content is longer than the area.
  const bool bVertical = Orientation == EOrientation::Vertical;
  const double Area = bVertical ? Geometry.Size.Y : Geometry.Size.X;
  const double Content = ContentLength();
  if (Content <= Area || Content <= 0) return;
  // The thumb covers the same share of the area as the view does of the content. For an area of
  // 200, content of 500 and an offset of 300 it is 80 long and starts at 120, so it ends exactly
  // at the area's end.
  const double ThumbLength = Area * Area / Content, ThumbStart = Offset / Content * Area;
  const FSlateRect R = Geometry.GetAbsoluteRect();
  const double S = Geometry.Scale;
  // The rectangle is in absolute coordinates, so local lengths are multiplied by the geometry's
  // scale. The thumb is 3 units thick and stays 1 unit off the edge.
  const FSlateRect Thumb = bVertical ? FSlateRect{R.Right - 4 * S, R.Top + ThumbStart * S, R.Right - 1 * S, R.Top + (ThumbStart + ThumbLength) * S}
                                     : FSlateRect{R.Left + ThumbStart * S, R.Bottom - 4 * S, R.Left + (ThumbStart + ThumbLength) * S, R.Bottom - 1 * S};
  Drawer.FillRect(Thumb, FLinearColor{1, 1, 1, 0.25f} * Style.ColorAndOpacityTint);
}
