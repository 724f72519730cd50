#pragma once
// The main menu: a small modal card with, when signed in, a header naming who is signed in (and
// to which organisation and server), then one row per command of the action table that belongs
// on the menu now. Over the model list it hangs from the top bar's right end without a scrim;
// over a viewed model it sits centred over the blurred scrim. Rows are chosen once when it is
// built; their labels stay live. Game thread only.
#include <cstdint>
#include <memory>

#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"
#include "Toolkit/LumivaleActions.h"

class ILumivaleScreenHost;

class SLumivaleMenu : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleMenu) : _Host(nullptr), _Surface(LumivaleSurface::MenuOverModels) {}
  SLATE_ARGUMENT(ILumivaleScreenHost*, Host)
  // The action table's surface bit: over the model list or over a viewed model.
  SLATE_ARGUMENT(uint8_t, Surface)
  // A press outside the card.
  SLATE_EVENT(FSimpleDelegate, OnClose)
  SLATE_END_ARGS()

  static constexpr float MinimumWidth = 280.0f;

  void Construct(const FArguments& InArgs);

  // The first row's button; empty without rows.
  std::shared_ptr<SWidget> FocusWidget;
};
