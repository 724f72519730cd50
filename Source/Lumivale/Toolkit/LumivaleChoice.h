#pragma once
// One choice among a few options, drawn as a row of segments. It holds no value: Chosen is
// asked every frame and a click only reports the option through OnChosen.
#include <string>
#include <vector>

#include "Slate/Widgets/CompoundWidget.h"

using FOnChosen = std::function<void(int32_t)>;

class SLumivaleChoice : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleChoice) : _Chosen(0) {}
  SLATE_ARGUMENT(std::vector<std::string>, Options)
  SLATE_ATTRIBUTE(int32_t, Chosen)
  SLATE_EVENT(FOnChosen, OnChosen)
  SLATE_END_ARGS()
  ~SLumivaleChoice() override = default;
  void Construct(const FArguments& Args);
  // The first option's button; empty without options.
  std::shared_ptr<SWidget> FocusWidget;
};
