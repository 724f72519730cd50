/*
 * Paints the background first, then either a fill for a known fraction or a moving marquee when
 * Percent holds no value. The marquee position comes from the paint time alone, so no animation
 * state is kept.
 */
#include "Slate/Widgets/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "Slate/SlateDrawer.h"

void SProgressBar::Construct(const FArguments& Args) {
  Style = Args._Style ? *Args._Style : FProgressBarStyle::GetDefault();
  Percent = Args._Percent;
}

void SProgressBar::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                           bool) const {
  const FLinearColor Tint = WidgetStyle.ColorAndOpacityTint;
  Drawer.DrawBrush(Style.BackgroundImage, Geometry, Tint, WidgetStyle.ForegroundColor);
  const std::optional<float> P = Percent.Get();
  if (P) {
    // Clamped so that a fraction outside 0..1 cannot leave the bar: on a 200 wide bar 0.3 fills 60
    // and 1.4 fills 200.
    const double Width = Geometry.Size.X * std::clamp(static_cast<double>(*P), 0.0, 1.0);
    if (Width > 0) Drawer.DrawBrush(Style.FillImage, Geometry.MakeChild({0, 0}, {Width, Geometry.Size.Y}), Tint, WidgetStyle.ForegroundColor);
    return;
  }
  // A quarter of the bar sweeping across once a second and a half.
  const double Segment = Geometry.Size.X * 0.25;
  const double Phase = std::fmod(Args.CurrentTime / 1.5, 1.0);
  // Runs from just outside the left edge to the right edge. With a width of 200 the segment is 50,
  // and at 0.75 s the phase is 0.5, so Left is -50 + 0.5 * 250 = 75.
  const double Left = -Segment + Phase * (Geometry.Size.X + Segment);
  const double L = std::max(0.0, Left), R = std::min(Geometry.Size.X, Left + Segment);
  if (R > L) {
    Drawer.PushClip(Geometry.GetAbsoluteRect());
    Drawer.DrawBrush(Style.MarqueeImage, Geometry.MakeChild({L, 0}, {R - L, Geometry.Size.Y}), Tint, WidgetStyle.ForegroundColor);
    Drawer.PopClip();
  }
}
