#pragma once
// Children stacked on one another in slot order (later slots lie on top), each placed in the
// whole area by its padding and alignment.
#include <memory>
#include <vector>

#include "Slate/Widgets/Slot.h"

struct FOverlaySlot : TSlotBase<FOverlaySlot> {};

class SOverlay : public SWidget {
 public:
  using FSlot = FOverlaySlot;
  SLATE_BEGIN_ARGS(SOverlay) {}
  SLATE_SLOT_ARGUMENT(FOverlaySlot, Slots)
  SLATE_END_ARGS()
  static FSlot Slot() { return FSlot(); }
  void Construct(const FArguments& Args);
  FSlot& AddSlot();
  int32_t RemoveSlot(const std::shared_ptr<SWidget>& Widget);
  void ClearChildren() { Slots.clear(); }
  int32_t NumSlots() const { return static_cast<int32_t>(Slots.size()); }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override;
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;

 private:
  std::vector<std::unique_ptr<FSlot>> Slots;
};
