/*
 * Declares a check box whose state is an attribute: either a plain value that the box changes
 * itself, or a binding that the owner keeps up to date. Input leads to ToggleCheckedState, which
 * tells the owner the new state through OnCheckStateChanged.
 */
#pragma once
// A check box: its check image followed by its content; a click flips the state it is told.
#include "Slate/SlateStyles.h"
#include "Slate/Widgets/Slot.h"

using FOnCheckStateChanged = std::function<void(ECheckBoxState)>;

class SCheckBox : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SCheckBox) : _Style(&FCheckBoxStyle::GetDefault()), _IsChecked(ECheckBoxState::Unchecked) {}
  SLATE_ARGUMENT(const FCheckBoxStyle*, Style)
  SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
  SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  // Evaluates the attribute on each call, so a bound state is as current as its owner makes it.
  ECheckBoxState GetCheckedState() const { return IsChecked.Get(); }
  void ToggleCheckedState();
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  // Drops the press without toggling; a button-up that follows is then ignored.
  void OnMouseCaptureLost() override { bPressed = false; }
  bool SupportsKeyboardFocus() const override { return true; }

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  // Returns a reference into Style, so it must not be kept beyond a change of that member.
  const FSlateBrush& CurrentImage() const;
  FSimpleSlot ChildSlot;
  FCheckBoxStyle Style;
  TAttribute<ECheckBoxState> IsChecked;
  FOnCheckStateChanged OnCheckStateChanged;
  bool bPressed = false;
};
