/*
 * Stacks children by arranging each one on its own in the whole area, in slot order. A child whose
 * visibility takes it out of layout counts neither for the size nor for the arrangement, but
 * ForEachChild still visits it.
 */
#include "Slate/Widgets/Overlay.h"

#include <algorithm>

void SOverlay::Construct(const FArguments& Args) {
  for (const FSlot& S : Args._Slots) Slots.push_back(std::make_unique<FSlot>(S));
}

// The slot lives in its own allocation, so the returned reference stays valid when the vector
// grows.
SOverlay::FSlot& SOverlay::AddSlot() {
  Slots.push_back(std::make_unique<FSlot>());
  return *Slots.back();
}

// Removes the first match and returns the index it had, or -1; later slots move down by one.
int32_t SOverlay::RemoveSlot(const std::shared_ptr<SWidget>& Widget) {
  for (size_t I = 0; I < Slots.size(); ++I)
    if (Slots[I]->Widget == Widget) {
      Slots.erase(Slots.begin() + static_cast<std::ptrdiff_t>(I));
      return static_cast<int32_t>(I);
    }
  return -1;
}

void SOverlay::ForEachChild(const std::function<void(SWidget&)>& Visit) const {
  for (const auto& S : Slots) Visit(*S->Widget);
}

// Takes the maximum per axis: children of 100x20 and 40x60 ask for 100x60.
FVector2D SOverlay::ComputeDesiredSize(double) const {
  FVector2D Size{0, 0};
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    const FVector2D D = S->Widget->GetDesiredSize() + S->SlotPadding.Get().GetDesiredSize();
    Size = {std::max(Size.X, D.X), std::max(Size.Y, D.Y)};
  }
  return Size;
}

void SOverlay::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  for (const auto& S : Slots) {
    if (!IsVisibleForLayout(S->Widget->GetVisibility())) continue;
    Out.push_back(ArrangeSingleChild(Allotted, S->Widget, S->SlotPadding.Get(), S->HAlignment, S->VAlignment));
  }
}
