/*
 * Wraps the engine slider in the application's style and funnels its two ways of ending a drag
 * into one OnEndChange.
 */
#include "Toolkit/LumivaleSlider.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/Slider.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleSlider::Construct(const FArguments& Args) {
  // Copied out of Args because the lambda below outlives this call.
  const FSimpleDelegate OnEnd = Args._OnEndChange;
  auto Slider = SNew(SSlider)
                    .Style(&FLumivaleStyle::Get().GetWidgetStyle<FSliderStyle>(LumivaleStyle::Slider))
                    .Cursor(EMouseCursor::Hand)
                    .MouseUsesStep(true)
                    .MinValue(Args._Min)
                    .MaxValue(Args._Max)
                    .StepSize(Args._Step)
                    .Value(Args._Value)
                    .OnValueChanged(Args._OnValueChanged)
                    .OnMouseCaptureEnd(OnEnd)
                    .OnControllerCaptureEnd([OnEnd] {
                      // OnEndChange is optional, so an unbound one is skipped here.
                      if (OnEnd) OnEnd();
                    });
  FocusWidget = Slider;
  // The fixed height leaves room for the style's largest thumb, 14 units, so hovering does not
  // change the layout.
  ChildSlot.AttachWidget(SNew(SBox).HeightOverride(20.f)[Slider]);
}
