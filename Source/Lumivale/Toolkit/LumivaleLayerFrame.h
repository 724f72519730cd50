#pragma once
// The frame around every layer that owns a viewport widget: Escape runs OnEscape wherever the
// focus is inside the layer, keyboard navigation wraps within the layer and never leaves it,
// and, when given, key handlers hand keys on to the 3D view.
#include "Slate/Widgets/CompoundWidget.h"

using FOnKeyHandler = std::function<FReply(const FGeometry&, const FKeyEvent&)>;

class SLumivaleLayerFrame : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleLayerFrame) {}
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_EVENT(FSimpleDelegate, OnEscape)
  SLATE_EVENT(FOnKeyHandler, OnKey)
  SLATE_EVENT(FOnKeyHandler, OnPreviewKey)
  SLATE_END_ARGS()
  ~SLumivaleLayerFrame() override = default;
  void Construct(const FArguments& Args);
  const std::shared_ptr<SWidget>& GetContent() const { return ChildSlot.Widget; }

  FReply OnPreviewKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FNavigationReply OnNavigation(const FGeometry&, const FNavigationEvent&) override { return FNavigationReply::Wrap(); }
  bool SupportsKeyboardFocus() const override { return true; }
  const FSlateBrush* GetFocusBrush() const override { return nullptr; }

 private:
  FSimpleDelegate OnEscape;
  FOnKeyHandler OnKey, OnPreviewKey;
};
