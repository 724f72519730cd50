#pragma once
// A horizontal slider over a float range, in steps for mouse and keyboard alike. It shows the
// bound Value and reports changes; OnEndChange runs once when the mouse lets the handle go and
// once when a controller (or the keyboard) ends its hold.
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleSlider : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSlider) : _Value(0.0f), _Min(0.0f), _Max(1.0f), _Step(0.01f) {}
  SLATE_ATTRIBUTE(float, Value)
  SLATE_ARGUMENT(float, Min)
  SLATE_ARGUMENT(float, Max)
  SLATE_ARGUMENT(float, Step)
  SLATE_EVENT(std::function<void(float)>, OnValueChanged)
  SLATE_EVENT(FSimpleDelegate, OnEndChange)
  SLATE_END_ARGS()
  ~SLumivaleSlider() override = default;
  void Construct(const FArguments& Args);
  // The engine slider inside.
  std::shared_ptr<SWidget> FocusWidget;
};
