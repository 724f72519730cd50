#pragma once
// An integer length in millimetres, shown in a display unit between minus and plus buttons.
// A step is worked out in 64 bits and clamped into Min .. Max (Min wins when Max is below it),
// so no value or step size can overflow; a step that changes nothing reports nothing.
#include <string>

#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleLength : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleLength) : _Value(0), _Min(0), _Max(0), _Step(1) {}
  SLATE_ATTRIBUTE(int32_t, Value)
  SLATE_ARGUMENT(int32_t, Min)
  SLATE_ARGUMENT(int32_t, Max)
  SLATE_ARGUMENT(int32_t, Step)
  SLATE_ARGUMENT(std::string, Unit)
  SLATE_EVENT(std::function<void(int32_t)>, OnChanged)
  SLATE_END_ARGS()
  ~SLumivaleLength() override = default;
  void Construct(const FArguments& Args);
  FReply OnStep(int32_t Direction);
  // The shown text: the value in the unit with its decimals, a space and the unit's name.
  std::string GetValueText() const;

  // The minus button.
  std::shared_ptr<SWidget> FocusWidget;

 private:
  TAttribute<int32_t> Value;
  int32_t Min = 0, Max = 0, Step = 1;
  std::string Unit;
  std::function<void(int32_t)> OnChanged;
};
