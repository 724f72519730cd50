#pragma once
// The side panel beside the model list that offers a new version and shows where its update
// stands: the status sentence, the update buttons and "later" (hidden while the installer is
// checked). A view only. Game thread only.
#include "Screens/LumivaleUpdateView.h"
#include "Slate/Widgets/CompoundWidget.h"

class SLumivaleUpdateNotice : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleUpdateNotice) {}
  SLATE_ARGUMENT(FLumivaleUpdateView, Update)
  SLATE_EVENT(FSimpleDelegate, OnLater)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);
};
