/*
 * Lays out, paints and runs the input of a one-child button. Mouse and keyboard handlers keep two
 * separate flags, bPressed and bKeyPressed, which painting reads to pick a brush and foreground. A
 * click by mouse, Enter or Space ends in ExecuteOnClick, whose handler may supply the reply. Size
 * and arrangement both go through GetPaddingNow, so the room asked for matches the room used.
 */
#include "Slate/Widgets/Button.h"

#include "Slate/SlateDrawer.h"
#include "Slate/Widgets/TextBlock.h"

void SButton::Construct(const FArguments& Args) {
  // The style is copied, so the caller's object need not outlive this call; a null pointer selects
  // the default.
  Style = Args._ButtonStyle ? *Args._ButtonStyle : FButtonStyle::GetDefault();
  ChildSlot.HAlign(Args._HAlign).VAlign(Args._VAlign);
  // Explicit content wins over text. With neither, the slot keeps the widget it already holds.
  if (Args._Content) ChildSlot.AttachWidget(Args._Content);
  else if (Args._Text.IsSet()) ChildSlot.AttachWidget(SNew(STextBlock).Text(Args._Text));
  ContentPadding = Args._ContentPadding;
  OnClicked = Args._OnClicked;
  OnPressed = Args._OnPressed;
  OnReleased = Args._OnReleased;
  bFocusable = Args._IsFocusable;
  ForegroundOverride = Args._ForegroundColor;
  ButtonColorAndOpacity = Args._ButtonColorAndOpacity;
}

// A set ContentPadding applies in both states, so the content shifts on a press only when the
// padding comes from the style.
FMargin SButton::GetPaddingNow() const {
  if (ContentPadding.IsSet()) return ContentPadding.Get();
  return bPressed ? Style.PressedPadding : Style.NormalPadding;
}

FVector2D SButton::ComputeDesiredSize(double) const {
  FVector2D Child{0, 0};
  // A child that takes no part in layout counts as zero, but the padding is still added. A 40 by
  // 16 child with 8 left and right and 4 above and below asks for 56 by 24.
  if (IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) Child = ChildSlot.Widget->GetDesiredSize();
  return Child + GetPaddingNow().GetDesiredSize();
}

void SButton::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  Out.push_back(ArrangeSingleChild(Allotted, ChildSlot.Widget, GetPaddingNow(), ChildSlot.HAlignment, ChildSlot.VAlignment));
}

// The order of the tests is the priority: an explicit override beats even the disabled colour, and
// pressed beats hovered.
FLinearColor SButton::GetForegroundNow(const FLinearColor& Inherited) const {
  if (ForegroundOverride.IsSet()) return ForegroundOverride.Get().GetColor(Inherited);
  if (!IsEnabledInHierarchy()) return Style.DisabledForeground.GetColor(Inherited);
  if (bPressed || bKeyPressed) return Style.PressedForeground.GetColor(Inherited);
  if (IsHovered()) return Style.HoveredForeground.GetColor(Inherited);
  return Style.NormalForeground.GetColor(Inherited);
}

void SButton::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                      bool bParentEnabled) const {
  const FSlateBrush* Brush = !bParentEnabled                ? &Style.Disabled
                             : (bPressed || bKeyPressed)     ? &Style.Pressed
                             : IsHovered()                   ? &Style.Hovered
                                                             : &Style.Normal;
  // The button's own colour multiplies only its brush; the content is painted with the inherited
  // tint.
  Drawer.DrawBrush(*Brush, Geometry, WidgetStyle.ColorAndOpacityTint * ButtonColorAndOpacity.Get(), WidgetStyle.ForegroundColor);
  FWidgetStyle Inner = WidgetStyle;
  if (ForegroundOverride.IsSet()) Inner.SetForegroundColor(ForegroundOverride.Get().GetColor(WidgetStyle.ForegroundColor));
  else if (!bParentEnabled) Inner.SetForegroundColor(Style.DisabledForeground.GetColor(WidgetStyle.ForegroundColor));
  else Inner.SetForegroundColor(GetForegroundNow(WidgetStyle.ForegroundColor));
  PaintArrangedChildren(Args, Geometry, Drawer, Inner, bParentEnabled);
}

FReply SButton::ExecuteOnClick() {
  if (OnClicked) return OnClicked();
  return FReply::Handled();
}

FReply SButton::OnMouseButtonDown(const FGeometry&, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabledInHierarchy()) return FReply::Unhandled();
  bPressed = true;
  if (OnPressed) OnPressed();
  // Capture brings the release here even when the cursor has left, which OnMouseButtonUp needs to
  // end the press.
  FReply Reply = FReply::Handled().CaptureMouse(AsShared());
  if (bFocusable) Reply.SetUserFocus(AsShared(), EFocusCause::Mouse);
  return Reply;
}

FReply SButton::OnMouseButtonDoubleClick(const FGeometry& Geometry, const FPointerEvent& Event) { return OnMouseButtonDown(Geometry, Event); }

FReply SButton::OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton) return FReply::Unhandled();
  FReply Reply = FReply::Handled();
  const bool bWasPressed = bPressed;
  // Cleared before the callbacks run, so a handler that asks IsPressed already sees the button as
  // up.
  bPressed = false;
  if (bWasPressed) {
    if (OnReleased) OnReleased();
    // The click counts only when released over the button, and while it is still enabled.
    if (Geometry.IsUnderLocation(Event.GetScreenSpacePosition()) && IsEnabledInHierarchy()) {
      // A handler may close the screen that holds this button; keep the button alive until it returns.
      auto KeepAlive = AsShared();
      Reply = ExecuteOnClick();
    }
  }
  // Added after the click because the handler's reply replaces the one built above; set earlier,
  // the release of the capture would be lost.
  if (HasMouseCapture()) Reply.ReleaseMouseCapture();
  return Reply;
}

// While captured, the press survives leaving the button, so dragging back and releasing still
// clicks.
void SButton::OnMouseLeave(const FPointerEvent&) {
  if (!HasMouseCapture()) bPressed = false;
}

FReply SButton::OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (!IsEnabledInHierarchy()) return FReply::Unhandled();
  if (Event.GetKey() == EKeys::Enter || Event.GetKey() == EKeys::Virtual_Accept) {
    // The handler may drop the last outside reference to this button, as in OnMouseButtonUp.
    auto KeepAlive = AsShared();
    return ExecuteOnClick();
  }
  // Space only arms the button here; the click waits for OnKeyUp, whereas Enter clicks at once.
  if (Event.GetKey() == EKeys::SpaceBar) {
    bKeyPressed = true;
    return FReply::Handled();
  }
  return SWidget::OnKeyDown(Geometry, Event);
}

FReply SButton::OnKeyUp(const FGeometry&, const FKeyEvent& Event) {
  // Requires that the press was seen here, so a Space pressed on another widget before focus
  // arrived does not click.
  if (Event.GetKey() == EKeys::SpaceBar && bKeyPressed) {
    bKeyPressed = false;
    auto KeepAlive = AsShared();
    return ExecuteOnClick();
  }
  return FReply::Unhandled();
}
