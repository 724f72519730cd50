/*
 * Declares a button that holds one child in a slot and keeps its own copy of the style. Construct
 * fills the members from the declared arguments, and the setters replace them later. Layout and
 * painting read those members afresh on each call, so a bound attribute can change the look
 * without a setter. Mouse and keyboard presses are tracked apart, because each is cancelled by a
 * different event.
 */
#pragma once
// A clickable button: pressed by the left mouse button (captured until released; the click
// runs on release over the button) or by Enter or Space while focused. It draws the brush and
// foreground of its style for the state it is in: normal, hovered, pressed or disabled.
#include <optional>

#include "Slate/SlateStyles.h"
#include "Slate/Widgets/Slot.h"

class SButton : public SWidget {
 public:
  // ContentPadding and ForegroundColor get no default here: being unset is what hands the choice
  // to the style.
  SLATE_BEGIN_ARGS(SButton)
      : _ButtonStyle(&FButtonStyle::GetDefault()), _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _IsFocusable(true),
        _ButtonColorAndOpacity(FLinearColor::White()) {}
  SLATE_ARGUMENT(const FButtonStyle*, ButtonStyle)
  SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
  SLATE_ARGUMENT(EVerticalAlignment, VAlign)
  SLATE_ATTRIBUTE(FMargin, ContentPadding)
  SLATE_ATTRIBUTE(std::string, Text)
  SLATE_EVENT(FOnClicked, OnClicked)
  SLATE_EVENT(FSimpleDelegate, OnPressed)
  SLATE_EVENT(FSimpleDelegate, OnReleased)
  SLATE_ARGUMENT(bool, IsFocusable)
  SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
  SLATE_ATTRIBUTE(FLinearColor, ButtonColorAndOpacity)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.AttachWidget(std::move(Content)); }
  void SetContentPadding(TAttribute<FMargin> V) { ContentPadding = std::move(V); }
  void SetForegroundColor(TAttribute<FSlateColor> V) { ForegroundOverride = std::move(V); }
  void SetOnClicked(FOnClicked V) { OnClicked = std::move(V); }
  void SetHAlign(EHorizontalAlignment V) { ChildSlot.HAlign(V); }
  void SetVAlign(EVerticalAlignment V) { ChildSlot.VAlign(V); }
  // Copies the style, so later changes to the caller's object do not reach the button; null
  // restores the default.
  void SetButtonStyle(const FButtonStyle* V) { Style = V ? *V : FButtonStyle::GetDefault(); }
  const FButtonStyle& GetButtonStyle() const { return Style; }
  // Tells of a mouse press only; a held Space is tracked in bKeyPressed.
  bool IsPressed() const { return bPressed; }
  // The foreground its content draws in now.
  FLinearColor GetForegroundNow(const FLinearColor& Inherited) const;
  const std::shared_ptr<SWidget>& GetContent() const { return ChildSlot.Widget; }

  // The child is dereferenced without a test, so the slot must hold a widget at all times.
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;
  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  // A double click counts as a second press.
  FReply OnMouseButtonDoubleClick(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  // Losing the capture cancels the press: neither OnReleased nor OnClicked runs, and a later
  // button-up finds nothing to finish.
  void OnMouseCaptureLost() override { bPressed = false; }
  void OnMouseLeave(const FPointerEvent&) override;
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply OnKeyUp(const FGeometry& Geometry, const FKeyEvent& Event) override;
  // Forgets a held Space when focus moves away, so its release cannot click.
  void OnFocusLost(const FFocusEvent&) override { bKeyPressed = false; }
  bool SupportsKeyboardFocus() const override { return bFocusable; }

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;
  FReply ExecuteOnClick();
  FMargin GetPaddingNow() const;

 private:
  FSimpleSlot ChildSlot;
  FButtonStyle Style;
  TAttribute<FMargin> ContentPadding;
  FOnClicked OnClicked;
  FSimpleDelegate OnPressed, OnReleased;
  // When set, takes precedence over the style's foreground in each state, disabled included.
  TAttribute<FSlateColor> ForegroundOverride;
  TAttribute<FLinearColor> ButtonColorAndOpacity;
  bool bFocusable = true;
  // Set by a left press; cleared by the release, by loss of capture, or by the cursor leaving
  // without capture.
  bool bPressed = false;
  bool bKeyPressed = false;
};
