#pragma once
// A value shown between chevron buttons: one step back and forth, and, when OnBigStep is bound
// at construction, a big step outermost. What a step means is the screen's.
#include <string>

#include "Slate/Widgets/CompoundWidget.h"
#include "Toolkit/LumivaleKit.h"

class SLumivaleStepper : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleStepper) {}
  SLATE_ATTRIBUTE(std::string, Label)
  SLATE_ARGUMENT(std::string, TextStyle)  // empty: "Lumivale.Text.Body"
  SLATE_EVENT(FOnStep, OnStep)
  SLATE_EVENT(FOnStep, OnBigStep)
  SLATE_END_ARGS()
  ~SLumivaleStepper() override = default;
  void Construct(const FArguments& Args);
  // The small step-back button.
  std::shared_ptr<SWidget> FocusWidget;
};
