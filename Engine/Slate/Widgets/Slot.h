/*
 * Supplies the slot base that panels derive from, with setters that chain, and the helper that
 * turns a slot's values into a child's geometry. A slot starts with the shared null widget and
 * AttachWidget puts it back for a null child, which is why panels dereference Widget without a
 * check; code that assigns Widget directly must keep it non-null.
 */
#pragma once
// A slot: one child with its padding and alignment inside its parent.
#include <memory>

#include "Slate/Widget.h"
#include "Slate/Widgets/NullWidget.h"

// Derived must be the very class that inherits from this, as in FSimpleSlot, or the cast in Me is
// undefined. Returning Derived keeps a panel's own setters reachable in mid-chain.
template <class Derived>
struct TSlotBase {
  std::shared_ptr<SWidget> Widget = SNullWidget::NullWidget;
  TAttribute<FMargin> SlotPadding{FMargin()};
  EHorizontalAlignment HAlignment = HAlign_Fill;
  EVerticalAlignment VAlignment = VAlign_Fill;

  Derived& Padding(TAttribute<FMargin> V) { SlotPadding = std::move(V); return Me(); }
  Derived& Padding(float Uniform) { SlotPadding = FMargin(Uniform); return Me(); }
  Derived& Padding(float H, float V) { SlotPadding = FMargin(H, V); return Me(); }
  Derived& Padding(float L, float T, float R, float B) { SlotPadding = FMargin(L, T, R, B); return Me(); }
  Derived& HAlign(EHorizontalAlignment V) { HAlignment = V; return Me(); }
  Derived& VAlign(EVerticalAlignment V) { VAlignment = V; return Me(); }
  Derived& operator[](std::shared_ptr<SWidget> Child) { AttachWidget(std::move(Child)); return Me(); }
  void AttachWidget(std::shared_ptr<SWidget> Child) { Widget = Child ? std::move(Child) : SNullWidget::NullWidget; }
  const std::shared_ptr<SWidget>& GetWidget() const { return Widget; }

 private:
  Derived& Me() { return static_cast<Derived&>(*this); }
};

struct FSimpleSlot : TSlotBase<FSimpleSlot> {};

// Arranges one child in a slot's padding and alignment; the shared rule of boxes and borders.
inline FArrangedWidget ArrangeSingleChild(const FGeometry& Allotted, const std::shared_ptr<SWidget>& Child, const FMargin& Padding,
                                          EHorizontalAlignment H, EVerticalAlignment V) {
  const FVector2D Desired = Child->GetDesiredSize();
  // The axes are solved separately; true selects the horizontal one.
  const FAlignmentArrangeResult X = AlignChild(true, Allotted.Size.X, Desired.X, Padding, H);
  const FAlignmentArrangeResult Y = AlignChild(false, Allotted.Size.Y, Desired.Y, Padding, V);
  return {Child, Allotted.MakeChild({X.Offset, Y.Offset}, {X.Size, Y.Size})};
}
