#pragma once
// The blocking card over the whole window when the platform demands an update: the title, the
// sentence ("updateRequiredText" while idle, else where the update stands) and [quit] [update
// buttons]. It has no way to be dismissed. A view only. Game thread only.
#include <memory>

#include "Screens/LumivaleUpdateView.h"
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleUpdateRequired : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleUpdateRequired) {}
  SLATE_ARGUMENT(FLumivaleUpdateView, Update)
  SLATE_EVENT(FSimpleDelegate, OnQuit)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);
  // The first update button: the layer stack's focus widget for this card.
  const std::shared_ptr<SWidget>& GetFocusWidget() const { return FirstButton; }

 private:
  std::shared_ptr<SWidget> FirstButton;
};
