/*
 * Lays children in a row or column, with one code path for both by swapping the axes. Slots are
 * kept in order, and that order is also the order of placement and painting. ComputeDesiredSize
 * sums along the main axis and takes the largest across it; ArrangeChildren then divides the space
 * really given. Both skip children that take no part in layout, together with their padding.
 */
#include "Slate/Widgets/BoxPanel.h"

#include <algorithm>

// Slots are held by pointer, so the returned reference survives later growth of the vector, until
// that slot is removed.
SBoxPanel::FSlot& SBoxPanel::AddSlot() {
  Slots.push_back(std::make_unique<FSlot>());
  return *Slots.back();
}

SBoxPanel::FSlot& SBoxPanel::InsertSlot(int32_t Index) {
  // Out-of-range positions go to the nearest end: with 3 slots, 10 appends and -1 puts the slot
  // first.
  Index = std::clamp(Index, 0, NumSlots());
  return **Slots.insert(Slots.begin() + Index, std::make_unique<FSlot>());
}

// Removes the first match and returns the index it had, or -1 when the widget is not here.
int32_t SBoxPanel::RemoveSlot(const std::shared_ptr<SWidget>& Widget) {
  for (size_t I = 0; I < Slots.size(); ++I)
    if (Slots[I]->Widget == Widget) {
      Slots.erase(Slots.begin() + static_cast<std::ptrdiff_t>(I));
      return static_cast<int32_t>(I);
    }
  return -1;
}

void SBoxPanel::ConstructSlots(const std::vector<FSlot>& InSlots) {
  // Appends copies and leaves slots already present in place.
  for (const FSlot& S : InSlots) Slots.push_back(std::make_unique<FSlot>(S));
}

void SBoxPanel::ForEachChild(const std::function<void(SWidget&)>& Visit) const {
  for (const auto& S : Slots) Visit(*S->Widget);
}

FVector2D SBoxPanel::ComputeDesiredSize(double) const {
  const bool bHorizontal = Orientation == EOrientation::Horizontal;
  double Along = 0, Across = 0;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FMargin Pad = S->SlotPadding.Get();
    const FVector2D D = S->Widget->GetDesiredSize();
    double Main = (bHorizontal ? D.X : D.Y);
    // MaxSize caps the content, with padding added on top. Fill slots count at their content's
    // size here, since the space to share is not known yet.
    if (S->MaxSize) Main = std::min(Main, static_cast<double>(*S->MaxSize));
    Along += Main + Pad.GetTotalSpaceAlong(bHorizontal);
    Across = std::max(Across, (bHorizontal ? D.Y : D.X) + Pad.GetTotalSpaceAlong(!bHorizontal));
  }
  return bHorizontal ? FVector2D{Along, Across} : FVector2D{Across, Along};
}

void SBoxPanel::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  const bool bHorizontal = Orientation == EOrientation::Horizontal;
  const double Space = bHorizontal ? Allotted.Size.X : Allotted.Size.Y;
  const double CrossSpace = bHorizontal ? Allotted.Size.Y : Allotted.Size.X;
  // Auto slots take their content's size; what is left is shared by the fill slots by weight.
  double Fixed = 0, Weights = 0;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    Fixed += S->SlotPadding.Get().GetTotalSpaceAlong(bHorizontal);
    if (S->bFill) Weights += S->FillWeight;
    else {
      const FVector2D D = S->Widget->GetDesiredSize();
      double Main = bHorizontal ? D.X : D.Y;
      if (S->MaxSize) Main = std::min(Main, static_cast<double>(*S->MaxSize));
      Fixed += Main;
    }
  }
  // Stays at zero when fixed content overflows; auto slots then keep their size and run past the
  // end.
  const double FillSpace = std::max(0.0, Space - Fixed);
  double Position = 0;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FMargin Pad = S->SlotPadding.Get();
    const FVector2D D = S->Widget->GetDesiredSize();
    double Main;
    // With 300 to fill, an auto slot of 100 and weights 1 and 3, the fill slots get 50 and 150.
    // The test avoids dividing by a zero total.
    if (S->bFill) Main = Weights > 0 ? FillSpace * S->FillWeight / Weights : 0;
    else Main = bHorizontal ? D.X : D.Y;
    // What a capped fill slot gives up is not shared out again.
    if (S->MaxSize) Main = std::min(Main, static_cast<double>(*S->MaxSize));
    const double SlotSize = Main + Pad.GetTotalSpaceAlong(bHorizontal);
    // SlotSize includes the padding, which AlignChild takes off again.
    const FAlignmentArrangeResult A = AlignChild(bHorizontal, SlotSize, bHorizontal ? D.X : D.Y, Pad, bHorizontal ? static_cast<int>(S->HAlignment) : static_cast<int>(S->VAlignment));
    const FAlignmentArrangeResult C = AlignChild(!bHorizontal, CrossSpace, bHorizontal ? D.Y : D.X, Pad, bHorizontal ? static_cast<int>(S->VAlignment) : static_cast<int>(S->HAlignment));
    const FVector2D Offset = bHorizontal ? FVector2D{Position + A.Offset, C.Offset} : FVector2D{C.Offset, Position + A.Offset};
    const FVector2D Size = bHorizontal ? FVector2D{A.Size, C.Size} : FVector2D{C.Size, A.Size};
    Out.push_back({S->Widget, Allotted.MakeChild(Offset, Size)});
    Position += SlotSize;
  }
}
