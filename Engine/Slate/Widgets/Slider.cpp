/*
 * Turns pointer positions and arrow keys into values and passes both through CommitValue, which
 * stores and reports them. Two independent holds exist, bDragging for the mouse and
 * bControllerCaptured for the keys; each is cleared before its end callback runs, so a second path
 * to the same ending finds nothing left to report.
 */
#include "Slate/Widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "Slate/SlateDrawer.h"

void SSlider::Construct(const FArguments& Args) {
  Style = Args._Style ? *Args._Style : FSliderStyle::GetDefault();
  Value = Args._Value;
  MinValue = Args._MinValue;
  MaxValue = Args._MaxValue;
  StepSize = Args._StepSize;
  bMouseUsesStep = Args._MouseUsesStep;
  OnValueChanged = Args._OnValueChanged;
  OnMouseCaptureBegin = Args._OnMouseCaptureBegin;
  OnMouseCaptureEnd = Args._OnMouseCaptureEnd;
  OnControllerCaptureBegin = Args._OnControllerCaptureBegin;
  OnControllerCaptureEnd = Args._OnControllerCaptureEnd;
}

FVector2D SSlider::ComputeDesiredSize(double) const {
  const FVector2D Thumb = Style.NormalThumbImage.ImageSize;
  return {16.0 + Thumb.X, std::max<double>(Thumb.Y, Style.BarThickness)};
}

// Maps the pointer to a value along the path of the thumb's centre, which begins and ends half a
// thumb inside the widget. With a width of 216, a thumb of 16 and a range of 0..10, local X 108
// gives (108 - 8) / 200 = 0.5 and so 5; a mouse step of 3 rounds that to 6.
float SSlider::ValueAt(const FGeometry& Geometry, const FVector2D& ScreenPosition) const {
  const double Thumb = Style.NormalThumbImage.ImageSize.X;
  const double Track = std::max(1.0, Geometry.Size.X - Thumb);
  const double Fraction = std::clamp((Geometry.AbsoluteToLocal(ScreenPosition).X - Thumb * 0.5) / Track, 0.0, 1.0);
  float V = static_cast<float>(MinValue + Fraction * (MaxValue - MinValue));
  const float Step = StepSize.Get();
  if (bMouseUsesStep && Step > 0) V = MinValue + std::round((V - MinValue) / Step) * Step;
  // Rounding to steps can overshoot: in 0..10 with a step of 4 the far end rounds to 12 and is
  // brought back to 10. The min and max also allow a range given in reverse.
  return std::clamp(V, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
}

void SSlider::CommitValue(float NewValue) {
  // A bound value belongs to its owner and must not be overwritten here; the slider then moves
  // only once the owner's source returns the new value.
  if (!Value.IsBound()) Value.Set(NewValue);
  if (OnValueChanged) OnValueChanged(NewValue);
}

FReply SSlider::OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabledInHierarchy()) return FReply::Unhandled();
  bDragging = true;
  if (OnMouseCaptureBegin) OnMouseCaptureBegin();
  // A press reports its value even if unchanged, after the capture callback; moves report only
  // differences.
  CommitValue(ValueAt(Geometry, Event.GetScreenSpacePosition()));
  return FReply::Handled().CaptureMouse(AsShared());
}

FReply SSlider::OnMouseMove(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (!bDragging || !HasMouseCapture()) return FReply::Unhandled();
  const float V = ValueAt(Geometry, Event.GetScreenSpacePosition());
  if (V != Value.Get()) CommitValue(V);
  return FReply::Handled();
}

FReply SSlider::OnMouseButtonUp(const FGeometry&, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !bDragging) return FReply::Unhandled();
  // Cleared before the capture is released, so that an OnMouseCaptureLost following from the
  // release returns early instead of reporting the end twice.
  bDragging = false;
  if (OnMouseCaptureEnd) OnMouseCaptureEnd();
  return FReply::Handled().ReleaseMouseCapture();
}

void SSlider::OnMouseCaptureLost() {
  if (!bDragging) return;
  bDragging = false;
  if (OnMouseCaptureEnd) OnMouseCaptureEnd();
}

void SSlider::EndControllerCapture() {
  if (!bControllerCaptured) return;
  bControllerCaptured = false;
  if (OnControllerCaptureEnd) OnControllerCaptureEnd();
}

FReply SSlider::OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (!IsEnabledInHierarchy()) return FReply::Unhandled();
  const FKey& Key = Event.GetKey();
  if (Key == EKeys::Enter || Key == EKeys::Virtual_Accept) {
    if (bControllerCaptured) EndControllerCapture();
    else {
      bControllerCaptured = true;
      if (OnControllerCaptureBegin) OnControllerCaptureBegin();
    }
    return FReply::Handled();
  }
  if (bControllerCaptured && Key == EKeys::Escape) {
    EndControllerCapture();
    return FReply::Handled();
  }
  if (bControllerCaptured && (Key == EKeys::Left || Key == EKeys::Right)) {
    // The lower bound keeps a negative step from reversing the arrows.
    const float Step = std::max(StepSize.Get(), 1e-6f) * (Key == EKeys::Left ? -1.0f : 1.0f);
    CommitValue(std::clamp(Value.Get() + Step, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue)));
    return FReply::Handled();
  }
  // Arrows pressed while the slider is not held end up here, in the base class's handling.
  return SWidget::OnKeyDown(Geometry, Event);
}

void SSlider::OnFocusLost(const FFocusEvent&) { EndControllerCapture(); }

void SSlider::OnPaint(const FPaintArgs&, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                      bool bParentEnabled) const {
  // A drag counts as hovering, so the look stays the same when the pointer slips off the widget.
  const bool bHover = IsHovered() || bDragging;
  const FSlateBrush& Bar = !bParentEnabled ? Style.DisabledBarImage : bHover ? Style.HoveredBarImage : Style.NormalBarImage;
  const FSlateBrush& Thumb = !bParentEnabled ? Style.DisabledThumbImage : bHover ? Style.HoveredThumbImage : Style.NormalThumbImage;
  // The normal thumb sets the track in every state, matching ValueAt, so the handle's centre sits
  // under the pointer: fraction 0.5 at width 216 gives 8 + 0.5 * 200 = 108.
  const double ThumbWidth = Style.NormalThumbImage.ImageSize.X;
  const double Range = MaxValue - MinValue;
  // An empty range would divide by zero; the handle then rests at the left.
  const double Fraction = Range != 0 ? std::clamp((Value.Get() - MinValue) / Range, 0.0, 1.0) : 0.0;
  const double Centre = ThumbWidth * 0.5 + Fraction * std::max(0.0, Geometry.Size.X - ThumbWidth);
  const double BarTop = (Geometry.Size.Y - Style.BarThickness) * 0.5;
  Drawer.DrawBrush(Bar, Geometry.MakeChild({ThumbWidth * 0.5, BarTop}, {std::max(0.0, Geometry.Size.X - ThumbWidth), Style.BarThickness}),
                   WidgetStyle.ColorAndOpacityTint, WidgetStyle.ForegroundColor);
  // Each state's brush keeps its own size and is centred on the same point, so a larger hover
  // thumb grows evenly.
  const FVector2D ThumbSize = Thumb.ImageSize;
  Drawer.DrawBrush(Thumb, Geometry.MakeChild({Centre - ThumbSize.X * 0.5, (Geometry.Size.Y - ThumbSize.Y) * 0.5}, ThumbSize),
                   WidgetStyle.ColorAndOpacityTint, WidgetStyle.ForegroundColor);
}
