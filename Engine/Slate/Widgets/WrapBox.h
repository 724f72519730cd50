#pragma once
// Children left to right, starting a new line when the next one would pass the width: the
// preferred width, or the width it was given last frame when it uses the allotted size.
#include <memory>
#include <vector>

#include "Slate/Widgets/Slot.h"

struct FWrapBoxSlot : TSlotBase<FWrapBoxSlot> {};

class SWrapBox : public SWidget {
 public:
  using FSlot = FWrapBoxSlot;
  SLATE_BEGIN_ARGS(SWrapBox) : _PreferredSize(100.0f), _InnerSlotPadding(FVector2D{0, 0}), _UseAllottedSize(false) {}
  SLATE_ARGUMENT(float, PreferredSize)
  SLATE_ARGUMENT(FVector2D, InnerSlotPadding)
  SLATE_ARGUMENT(bool, UseAllottedSize)
  SLATE_SLOT_ARGUMENT(FWrapBoxSlot, Slots)
  SLATE_END_ARGS()
  static FSlot Slot() { return FSlot(); }
  void Construct(const FArguments& Args);
  FSlot& AddSlot();
  void ClearChildren() { Slots.clear(); }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override;
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;

 private:
  // Places every shown child within a width; answers the size taken.
  FVector2D Layout(double Width, const FGeometry* Allotted, FArrangedChildren* Out) const;
  std::vector<std::unique_ptr<FSlot>> Slots;
  float PreferredSize = 100;
  FVector2D InnerSlotPadding;
  bool bUseAllottedSize = false;
  mutable double LastWidth = -1;
};
