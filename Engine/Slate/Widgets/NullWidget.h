#pragma once
// The widget that is nothing: no size, draws nothing, never takes the pointer. One shared
// instance stands in every empty slot.
#include "Slate/Widget.h"

class SNullWidget : public SWidget {
  SLATE_BEGIN_ARGS(SNullWidget) {}
  SLATE_END_ARGS()
  void Construct(const FArguments&) {}
  static const std::shared_ptr<SWidget> NullWidget;

 protected:
  FVector2D ComputeDesiredSize(double) const override { return {0, 0}; }
};
