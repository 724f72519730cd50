/*
 * Declares a single-child container that can ask for a size other than its content's. The limits
 * are attributes read at each prepass, so a bound value takes effect at the next one. ForEachChild
 * and ArrangeChildren share one slot, which must hold a widget because both dereference it.
 */
#pragma once
// A box that fixes or bounds its desired size and places one child by padding and alignment.
#include <optional>

#include "Slate/Widgets/Slot.h"

class SBox : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SBox) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin()) {}
  SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
  SLATE_ARGUMENT(EVerticalAlignment, VAlign)
  SLATE_ATTRIBUTE(FMargin, Padding)
  SLATE_ATTRIBUTE(std::optional<float>, WidthOverride)
  SLATE_ATTRIBUTE(std::optional<float>, HeightOverride)
  SLATE_ATTRIBUTE(std::optional<float>, MinDesiredWidth)
  SLATE_ATTRIBUTE(std::optional<float>, MinDesiredHeight)
  SLATE_ATTRIBUTE(std::optional<float>, MaxDesiredWidth)
  SLATE_ATTRIBUTE(std::optional<float>, MaxDesiredHeight)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.AttachWidget(std::move(Content)); }
  // Passing an empty optional lifts the override, and the minimum and maximum count again.
  void SetWidthOverride(TAttribute<std::optional<float>> V) { WidthOverride = std::move(V); }
  void SetHeightOverride(TAttribute<std::optional<float>> V) { HeightOverride = std::move(V); }
  void SetPadding(TAttribute<FMargin> V) { ChildSlot.SlotPadding = std::move(V); }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;

 private:
  FSimpleSlot ChildSlot;
  // Two layers: the attribute supplies the value, and the optional inside says whether there is a
  // limit at all. Zero is a real limit, not the same as none.
  TAttribute<std::optional<float>> WidthOverride, HeightOverride, MinDesiredWidth, MinDesiredHeight, MaxDesiredWidth, MaxDesiredHeight;
};
