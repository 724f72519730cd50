#pragma once
// Horizontal and vertical boxes: children in a row or column, each slot auto-sized (its
// content's size) or filling a share of the room left, by weight. Collapsed children take no
// room, padding included.
#include <memory>
#include <optional>
#include <vector>

#include "Slate/Widgets/Slot.h"

struct FBoxSlot : TSlotBase<FBoxSlot> {
  bool bFill = true;
  float FillWeight = 1.0f;
  std::optional<float> MaxSize;
  FBoxSlot& AutoWidth() { bFill = false; return *this; }
  FBoxSlot& AutoHeight() { bFill = false; return *this; }
  FBoxSlot& FillWidth(float Weight) { bFill = true; FillWeight = Weight; return *this; }
  FBoxSlot& FillHeight(float Weight) { bFill = true; FillWeight = Weight; return *this; }
  FBoxSlot& MaxWidth(float V) { MaxSize = V; return *this; }
  FBoxSlot& MaxHeight(float V) { MaxSize = V; return *this; }
};

class SBoxPanel : public SWidget {
 public:
  using FSlot = FBoxSlot;
  static FSlot Slot() { return FSlot(); }
  // Adds a slot at the end; the reference stays valid until the slot is removed.
  FSlot& AddSlot();
  FSlot& InsertSlot(int32_t Index);
  int32_t RemoveSlot(const std::shared_ptr<SWidget>& Widget);
  void ClearChildren() { Slots.clear(); }
  int32_t NumSlots() const { return static_cast<int32_t>(Slots.size()); }
  const FSlot& GetSlot(int32_t Index) const { return *Slots[static_cast<size_t>(Index)]; }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override;
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;

 protected:
  explicit SBoxPanel(EOrientation InOrientation) : Orientation(InOrientation) {}
  void ConstructSlots(const std::vector<FSlot>& InSlots);
  FVector2D ComputeDesiredSize(double LayoutScale) const override;

 private:
  EOrientation Orientation;
  std::vector<std::unique_ptr<FSlot>> Slots;
};

class SHorizontalBox : public SBoxPanel {
 public:
  SLATE_BEGIN_ARGS(SHorizontalBox) {}
  SLATE_SLOT_ARGUMENT(FBoxSlot, Slots)
  SLATE_END_ARGS()
  SHorizontalBox() : SBoxPanel(EOrientation::Horizontal) {}
  void Construct(const FArguments& Args) { ConstructSlots(Args._Slots); }
};

class SVerticalBox : public SBoxPanel {
 public:
  SLATE_BEGIN_ARGS(SVerticalBox) {}
  SLATE_SLOT_ARGUMENT(FBoxSlot, Slots)
  SLATE_END_ARGS()
  SVerticalBox() : SBoxPanel(EOrientation::Vertical) {}
  void Construct(const FArguments& Args) { ConstructSlots(Args._Slots); }
};
