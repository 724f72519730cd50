#pragma once
// An on/off switch. It holds no state: its track and knob follow IsOn, and a click reports the
// opposite of what IsOn answers now.
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleSwitch : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSwitch) : _IsOn(false) {}
  SLATE_ATTRIBUTE(bool, IsOn)
  SLATE_EVENT(std::function<void(bool)>, OnToggled)
  SLATE_END_ARGS()
  ~SLumivaleSwitch() override = default;
  void Construct(const FArguments& Args);
  FReply OnClicked();

  TAttribute<bool> IsOn;
  std::function<void(bool)> OnToggled;
  // The switch's button.
  std::shared_ptr<SWidget> FocusWidget;
};
