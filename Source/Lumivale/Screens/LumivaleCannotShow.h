#pragma once
// The blocking card at start when this computer cannot show models: what is wrong, the graphics
// adapter found, and two ways out (the requirements page, quit). It has no way to be dismissed.
// A view only. Game thread only.
#include <memory>
#include <string>

#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleCannotShow : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleCannotShow) {}
  SLATE_ARGUMENT(std::string, GraphicsCard)  // shown as it is, not a string-table key
  SLATE_EVENT(FSimpleDelegate, OnRequirements)
  SLATE_EVENT(FSimpleDelegate, OnQuit)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);
  // The requirements button: the layer stack's focus widget for this card.
  const std::shared_ptr<SWidget>& GetFocusWidget() const { return RequirementsButton; }

 private:
  std::shared_ptr<SWidget> RequirementsButton;
};
