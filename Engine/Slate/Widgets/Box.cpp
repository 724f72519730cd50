/*
 * Works out a desired size from the child and optional limits, then places the child in whatever
 * area the parent allots. The limits shape the request alone: ArrangeChildren does not apply them,
 * so a parent that gives more room gets a larger box.
 */
#include "Slate/Widgets/Box.h"

#include <algorithm>

void SBox::Construct(const FArguments& Args) {
  ChildSlot.HAlign(Args._HAlign).VAlign(Args._VAlign).Padding(Args._Padding.IsSet() ? Args._Padding : TAttribute<FMargin>(FMargin()));
  ChildSlot.AttachWidget(Args._Content);
  WidthOverride = Args._WidthOverride;
  HeightOverride = Args._HeightOverride;
  MinDesiredWidth = Args._MinDesiredWidth;
  MinDesiredHeight = Args._MinDesiredHeight;
  MaxDesiredWidth = Args._MaxDesiredWidth;
  MaxDesiredHeight = Args._MaxDesiredHeight;
}

FVector2D SBox::ComputeDesiredSize(double) const {
  FVector2D Child{0, 0};
  // Padding is counted before the limits, so they bound child and padding together. A child left
  // out of layout counts as zero, without padding.
  if (IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) Child = ChildSlot.Widget->GetDesiredSize() + ChildSlot.SlotPadding.Get().GetDesiredSize();
  auto Resolve = [](double Value, const std::optional<float>& Override, const std::optional<float>& Min, const std::optional<float>& Max) {
    // An override skips both bounds. Otherwise the maximum is applied last and wins a conflict:
    // value 30 with minimum 50 and maximum 40 gives 40.
    if (Override) return static_cast<double>(*Override);
    if (Min) Value = std::max(Value, static_cast<double>(*Min));
    if (Max) Value = std::min(Value, static_cast<double>(*Max));
    return Value;
  };
  return {Resolve(Child.X, WidthOverride.Get(), MinDesiredWidth.Get(), MaxDesiredWidth.Get()),
          Resolve(Child.Y, HeightOverride.Get(), MinDesiredHeight.Get(), MaxDesiredHeight.Get())};
}

void SBox::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  Out.push_back(ArrangeSingleChild(Allotted, ChildSlot.Widget, ChildSlot.SlotPadding.Get(), ChildSlot.HAlignment, ChildSlot.VAlignment));
}
