#pragma once
// The kit button: an engine button that takes a double click as one click (the second press is
// answered and ignored) and is outlined by "Lumivale.FocusRing" while it holds keyboard focus.
#include "Slate/Widgets/Button.h"

class SLumivaleButton : public SButton {
 public:
  ~SLumivaleButton() override = default;
  FReply OnMouseButtonDoubleClick(const FGeometry&, const FPointerEvent&) override { return FReply::Handled(); }
  const FSlateBrush* GetFocusBrush() const override;
};
