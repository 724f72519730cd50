#pragma once
// A column (or row) of children that scrolls when taller than its area: the wheel moves it,
// the offset stays within the content, and children are clipped to the area.
#include <memory>
#include <vector>

#include "Slate/Widgets/Slot.h"

struct FScrollBoxSlot : TSlotBase<FScrollBoxSlot> {};

class SScrollBox : public SWidget {
 public:
  using FSlot = FScrollBoxSlot;
  SLATE_BEGIN_ARGS(SScrollBox) : _Orientation(EOrientation::Vertical), _WheelStep(48.0f) {}
  SLATE_ARGUMENT(EOrientation, Orientation)
  SLATE_ARGUMENT(float, WheelStep)
  SLATE_SLOT_ARGUMENT(FScrollBoxSlot, Slots)
  SLATE_END_ARGS()
  static FSlot Slot() { return FSlot(); }
  void Construct(const FArguments& Args);
  FSlot& AddSlot();
  void ClearChildren() { Slots.clear(); }
  float GetScrollOffset() const { return static_cast<float>(Offset); }
  // Sets the offset; it is kept within 0 .. content minus area at the next layout.
  void SetScrollOffset(float V) { Offset = std::max(0.0f, V); }
  void ScrollToEnd() { Offset = 1e12; }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override;
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  FReply OnMouseWheel(const FGeometry& Geometry, const FPointerEvent& Event) override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  double ContentLength() const;
  std::vector<std::unique_ptr<FSlot>> Slots;
  EOrientation Orientation = EOrientation::Vertical;
  float WheelStep = 48.0f;
  mutable double Offset = 0;
};
