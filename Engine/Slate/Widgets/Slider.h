#pragma once
// A horizontal slider over a float range. The mouse drags the handle (captured until released);
// with keyboard or controller, Enter takes hold of the slider, the arrows step it and Enter (or
// Escape, or losing focus) lets go. Each way of letting go is reported once.
#include "Slate/SlateStyles.h"
#include "Slate/Widget.h"

using FOnFloatValueChanged = std::function<void(float)>;

class SSlider : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SSlider)
      : _Style(&FSliderStyle::GetDefault()), _Value(0.0f), _MinValue(0.0f), _MaxValue(1.0f), _StepSize(0.01f), _MouseUsesStep(false) {}
  SLATE_ARGUMENT(const FSliderStyle*, Style)
  SLATE_ATTRIBUTE(float, Value)
  SLATE_ARGUMENT(float, MinValue)
  SLATE_ARGUMENT(float, MaxValue)
  SLATE_ATTRIBUTE(float, StepSize)
  SLATE_ARGUMENT(bool, MouseUsesStep)
  SLATE_EVENT(FOnFloatValueChanged, OnValueChanged)
  SLATE_EVENT(FSimpleDelegate, OnMouseCaptureBegin)
  SLATE_EVENT(FSimpleDelegate, OnMouseCaptureEnd)
  SLATE_EVENT(FSimpleDelegate, OnControllerCaptureBegin)
  SLATE_EVENT(FSimpleDelegate, OnControllerCaptureEnd)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  float GetValue() const { return Value.Get(); }
  void SetValue(TAttribute<float> V) { Value = std::move(V); }
  bool IsControllerCaptured() const { return bControllerCaptured; }

  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnMouseMove(const FGeometry& Geometry, const FPointerEvent& Event) override;
  void OnMouseCaptureLost() override;
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  void OnFocusLost(const FFocusEvent& Event) override;
  bool SupportsKeyboardFocus() const override { return true; }

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  void CommitValue(float NewValue);
  float ValueAt(const FGeometry& Geometry, const FVector2D& ScreenPosition) const;
  void EndControllerCapture();
  FSliderStyle Style;
  TAttribute<float> Value, StepSize;
  float MinValue = 0, MaxValue = 1;
  bool bMouseUsesStep = false;
  FOnFloatValueChanged OnValueChanged;
  FSimpleDelegate OnMouseCaptureBegin, OnMouseCaptureEnd, OnControllerCaptureBegin, OnControllerCaptureEnd;
  bool bDragging = false;
  bool bControllerCaptured = false;
};
