/*
 * Hands the child its own desired size plus a scale, rather than a stretched size, so its inner
 * layout does not depend on the area. ArrangeChildren gets the factor from ScaleFor and then
 * aligns the scaled result; EStretch::Fill bypasses both and gives the child the whole area.
 */
#include "Slate/Widgets/ScaleBox.h"

#include <algorithm>

void SScaleBox::Construct(const FArguments& Args) {
  Stretch = Args._Stretch;
  UserScale = Args._UserSpecifiedScale;
  ChildSlot.HAlign(Args._HAlign).VAlign(Args._VAlign).AttachWidget(Args._Content);
  // Filling crops the long side; what sticks out is not drawn.
  if (Stretch == EStretch::ScaleToFill) SetClipping(EWidgetClipping::ClipToBounds);
}

FVector2D SScaleBox::ComputeDesiredSize(double) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return {0, 0};
  const FVector2D D = ChildSlot.Widget->GetDesiredSize();
  return Stretch == EStretch::UserSpecified ? D * UserScale : D;
}

double SScaleBox::ScaleFor(const FVector2D& Area) const {
  const FVector2D D = ChildSlot.Widget->GetDesiredSize();
  // A child without extent on either axis would cause a division by zero below.
  if (D.X <= 0 || D.Y <= 0) return 1.0;
  const double SX = Area.X / D.X, SY = Area.Y / D.Y;
  switch (Stretch) {
    case EStretch::ScaleToFit: return std::min(SX, SY);
    case EStretch::ScaleToFill: return std::max(SX, SY);
    case EStretch::UserSpecified: return UserScale;
    default: return 1.0;
  }
}

void SScaleBox::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  const FVector2D D = ChildSlot.Widget->GetDesiredSize();
  if (Stretch == EStretch::Fill || D.X <= 0 || D.Y <= 0) {
    Out.push_back({ChildSlot.Widget, Allotted.MakeChild({0, 0}, Allotted.Size)});
    return;
  }
  // A 100x50 child in a 200x200 area has ratios 2 and 4. Fitting uses 2, draws 200x100 and, when
  // centred, starts at Y 50; filling uses 4, draws 400x200 and starts at X -100.
  const double Scale = ScaleFor(Allotted.Size);
  const FVector2D Drawn = D * Scale;
  // Vertical alignment passes through the same HAlign tests, so top and bottom must share the
  // numbers of left and right. Other values are centred.
  auto Place = [](double Space, double Size, int Align) {
    if (Align == HAlign_Left) return 0.0;
    if (Align == HAlign_Right) return Space - Size;
    return (Space - Size) * 0.5;
  };
  const FVector2D Offset{Place(Allotted.Size.X, Drawn.X, ChildSlot.HAlignment), Place(Allotted.Size.Y, Drawn.Y, ChildSlot.VAlignment)};
  Out.push_back({ChildSlot.Widget, Allotted.MakeChild(Offset, D, Scale)});
}
