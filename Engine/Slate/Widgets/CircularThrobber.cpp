/*
 * Paints a ring of dots whose rotation comes from the paint time alone, so no state is advanced
 * between frames.
 */
#include "Slate/Widgets/CircularThrobber.h"

#include <algorithm>
#include <cmath>

#include "Slate/SlateDrawer.h"

void SCircularThrobber::Construct(const FArguments& Args) {
  // At least one piece and a positive period are enforced because painting divides by both.
  NumPieces = std::max(1, Args._NumPieces);
  Period = Args._Period > 0 ? Args._Period : 0.75f;
  Radius = Args._Radius;
  ColorAndOpacity = Args._ColorAndOpacity;
}

void SCircularThrobber::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                                bool) const {
  const FLinearColor Colour = ColorAndOpacity.Get().GetColor(Style.ForegroundColor) * Style.ColorAndOpacityTint;
  const double Scale = Geometry.Scale;
  const double Size = std::min(Geometry.Size.X, Geometry.Size.Y);
  const FVector2D Centre = Geometry.AbsolutePosition + Geometry.Size * (0.5 * Scale);
  // Ring plus dot radius is half the size, so the dots just touch the edge: at size 32 and scale
  // 1, 12.16 + 3.84 = 16.
  const double Ring = (Size * 0.5 - Size * 0.12) * Scale;
  const double Dot = Size * 0.12 * Scale;
  // The fraction of the current turn, from 0 up to 1: at time 1.0 with period 0.75 it is about
  // 0.33.
  const double Turn = std::fmod(Args.CurrentTime / Period, 1.0);
  for (int32_t I = 0; I < NumPieces; ++I) {
    const double Angle = 2 * PiValue * (static_cast<double>(I) / NumPieces + Turn);
    FLinearColor C = Colour;
    // Opacity rises with the index: six dots run from 0.375 to 1. The last, brightest dot leads
    // the turn and the others trail it.
    C.A *= static_cast<float>(0.25 + 0.75 * (static_cast<double>(I + 1) / NumPieces));
    Drawer.FillCircle({Centre.X + std::cos(Angle) * Ring, Centre.Y + std::sin(Angle) * Ring}, Dot, C);
  }
}
