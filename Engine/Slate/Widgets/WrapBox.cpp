/*
 * Flows child widgets into rows that break at a width. One routine serves both passes: without
 * output arguments it only measures for the desired size, and with them it also places each shown
 * child. Arranging records the allotted width, which a later measurement uses when the box follows
 * its allotted size.
 */
#include "Slate/Widgets/WrapBox.h"

#include <algorithm>

void SWrapBox::Construct(const FArguments& Args) {
  PreferredSize = Args._PreferredSize;
  InnerSlotPadding = Args._InnerSlotPadding;
  bUseAllottedSize = Args._UseAllottedSize;
  for (const FSlot& S : Args._Slots) Slots.push_back(std::make_unique<FSlot>(S));
}

SWrapBox::FSlot& SWrapBox::AddSlot() {
  // Slots are held by pointer, so the returned reference stays valid when the vector grows.
  Slots.push_back(std::make_unique<FSlot>());
  return *Slots.back();
}

void SWrapBox::ForEachChild(const std::function<void(SWidget&)>& Visit) const {
  for (const auto& S : Slots) Visit(*S->Widget);
}

FVector2D SWrapBox::Layout(double Width, const FGeometry* Allotted, FArrangedChildren* Out) const {
  double X = 0, Y = 0, LineHeight = 0, Widest = 0;
  bool bLineEmpty = true;
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FMargin Pad = S->SlotPadding.Get();
    const FVector2D Size = S->Widget->GetDesiredSize() + Pad.GetDesiredSize();
    const double Gap = bLineEmpty ? 0 : InnerSlotPadding.X;
    // A child wider than Width still goes on an empty line, so it never leaves a blank line before
    // it. With Width 100, gap 10 and children 40 wide, the second ends at 90 and the third would
    // end at 140, so it wraps.
    if (!bLineEmpty && X + Gap + Size.X > Width) {
      Y += LineHeight + InnerSlotPadding.Y;
      X = 0;
      LineHeight = 0;
      bLineEmpty = true;
    }
    const double Left = bLineEmpty ? 0 : X + InnerSlotPadding.X;
    if (Out && Allotted) {
      const FVector2D D = S->Widget->GetDesiredSize();
      Out->push_back({S->Widget, Allotted->MakeChild({Left + Pad.Left, Y + Pad.Top}, D)});
    }
    X = Left + Size.X;
    LineHeight = std::max(LineHeight, Size.Y);
    Widest = std::max(Widest, X);
    bLineEmpty = false;
  }
  return {Widest, bLineEmpty && Y == 0 ? 0 : Y + LineHeight};
}

FVector2D SWrapBox::ComputeDesiredSize(double) const {
  const double Width = bUseAllottedSize && LastWidth >= 0 ? LastWidth : PreferredSize;
  return Layout(Width, nullptr, nullptr);
}

void SWrapBox::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  LastWidth = Allotted.Size.X;
  Layout(bUseAllottedSize ? Allotted.Size.X : std::min<double>(PreferredSize, Allotted.Size.X), &Allotted, &Out);
}
