/*
 * Lays out a state image with content to its right, and toggles on a mouse release or a key press.
 * Both inputs end in ToggleCheckedState, which works out the next state and reports it.
 * CurrentImage is shared by measuring, arranging and painting, so the three agree on the image's
 * size. The content always starts where the image ends.
 */
#include "Slate/Widgets/CheckBox.h"

#include <algorithm>

#include "Slate/SlateDrawer.h"

void SCheckBox::Construct(const FArguments& Args) {
  Style = Args._Style ? *Args._Style : FCheckBoxStyle::GetDefault();
  IsChecked = Args._IsChecked;
  OnCheckStateChanged = Args._OnCheckStateChanged;
  ChildSlot.VAlign(VAlign_Center).AttachWidget(Args._Content);
}

// Any state other than Checked goes to Checked, and Checked goes to Unchecked.
void SCheckBox::ToggleCheckedState() {
  const ECheckBoxState Next = IsChecked.Get() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
  // A bound state belongs to its owner and is not overwritten: the box changes only once the owner
  // acts on the callback and the binding returns the new value.
  if (!IsChecked.IsBound()) IsChecked.Set(Next);
  if (OnCheckStateChanged) OnCheckStateChanged(Next);
}

const FSlateBrush& SCheckBox::CurrentImage() const {
  const bool bChecked = IsChecked.Get() == ECheckBoxState::Checked;
  // Pressed is tested before hovered, since the cursor is usually over the box during a press.
  if (bPressed) return bChecked ? Style.CheckedPressedImage : Style.UncheckedPressedImage;
  if (IsHovered()) return bChecked ? Style.CheckedHoveredImage : Style.UncheckedHoveredImage;
  return bChecked ? Style.CheckedImage : Style.UncheckedImage;
}

FVector2D SCheckBox::ComputeDesiredSize(double) const {
  const FVector2D Image = CurrentImage().ImageSize;
  FVector2D Content{0, 0};
  if (IsVisibleForLayout(ChildSlot.Widget->GetVisibility()))
    Content = ChildSlot.Widget->GetDesiredSize() + Style.Padding.GetDesiredSize();
  // Widths add up and the taller part sets the height. A 16 by 16 image beside content of 44 by
  // 20, padding included, gives 60 by 20.
  return {Image.X + Content.X, std::max(Image.Y, Content.Y)};
}

void SCheckBox::ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const {
  if (!IsVisibleForLayout(ChildSlot.Widget->GetVisibility())) return;
  const double ImageWidth = CurrentImage().ImageSize.X;
  // Clamped at zero so that a box narrower than its image gives the content no width instead of a
  // negative one.
  const FGeometry Rest = Allotted.MakeChild({ImageWidth, 0}, {std::max(0.0, Allotted.Size.X - ImageWidth), Allotted.Size.Y});
  Out.push_back(ArrangeSingleChild(Rest, ChildSlot.Widget, Style.Padding, HAlign_Fill, VAlign_Center));
}

void SCheckBox::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                        bool bParentEnabled) const {
  const bool bChecked = IsChecked.Get() == ECheckBoxState::Checked;
  const FSlateColor& Fore = bPressed ? (bChecked ? Style.CheckedPressedForeground : Style.PressedForeground)
                            : IsHovered() ? (bChecked ? Style.CheckedHoveredForeground : Style.HoveredForeground)
                                          : (bChecked ? Style.CheckedForeground : Style.ForegroundColor);
  FWidgetStyle Inner = WidgetStyle;
  Inner.SetForegroundColor(Fore.GetColor(WidgetStyle.ForegroundColor));
  const FSlateBrush& Image = CurrentImage();
  // Centres the image vertically: in a height of 30, an image 16 high starts at 7. An image taller
  // than the box gets a negative offset and overhangs equally above and below.
  const FGeometry ImageGeometry = Geometry.MakeChild({0, (Geometry.Size.Y - Image.ImageSize.Y) * 0.5}, Image.ImageSize);
  FLinearColor Tint = WidgetStyle.ColorAndOpacityTint;
  // Halves the opacity of the image only; the content receives bParentEnabled and the unchanged
  // tint.
  if (!bParentEnabled) Tint.A *= 0.5f;
  Drawer.DrawBrush(Image, ImageGeometry, Tint, Inner.ForegroundColor);
  PaintArrangedChildren(Args, Geometry, Drawer, Inner, bParentEnabled);
}

FReply SCheckBox::OnMouseButtonDown(const FGeometry&, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabledInHierarchy()) return FReply::Unhandled();
  bPressed = true;
  return FReply::Handled().CaptureMouse(AsShared());
}

FReply SCheckBox::OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
  // A release with no press begun here is left unhandled, so pressing elsewhere and letting go
  // over the box does not toggle it.
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !bPressed) return FReply::Unhandled();
  bPressed = false;
  // Releasing outside the box abandons the click, but the capture is still given up below.
  if (Geometry.IsUnderLocation(Event.GetScreenSpacePosition())) ToggleCheckedState();
  return FReply::Handled().ReleaseMouseCapture();
}

FReply SCheckBox::OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  // Keys toggle on the way down, with no pressed state in between.
  if ((Event.GetKey() == EKeys::SpaceBar || Event.GetKey() == EKeys::Enter) && IsEnabledInHierarchy()) {
    ToggleCheckedState();
    return FReply::Handled();
  }
  return SWidget::OnKeyDown(Geometry, Event);
}
