#pragma once
// One line of status with a throbber while something is under way. Empty and not busy, it takes
// no room.
#include <string>

#include "Slate/Widgets/CompoundWidget.h"
#include "Slate/Widgets/TextBlock.h"

class SLumivaleSentence : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSentence) {}
  SLATE_ARGUMENT(std::string, TextStyle)  // empty: "Lumivale.Text.Muted"
  SLATE_END_ARGS()
  ~SLumivaleSentence() override = default;
  void Construct(const FArguments& Args);
  void Set(const std::string& Text, bool bBusy);

  std::shared_ptr<STextBlock> TextBlock;
  std::shared_ptr<SWidget> ThrobberBox;
};
