/*
 * Sizes and paints one brush, fetched from its attribute on each call, so a bound brush may change
 * between frames; a null one takes no space and draws nothing.
 */
#include "Slate/Widgets/Image.h"

#include "Slate/SlateDrawer.h"

void SImage::Construct(const FArguments& Args) {
  Image = Args._Image;
  ColorAndOpacity = Args._ColorAndOpacity;
  // Runs after Image is set, so an owned brush wins over the Image argument.
  if (Args._OwnedImage) SetOwnedImage(Args._OwnedImage);
}

// Image holds just the raw pointer; Owned is what keeps the brush alive behind it.
void SImage::SetOwnedImage(std::shared_ptr<const FSlateBrush> Brush) {
  Owned = std::move(Brush);
  Image = Owned.get();
}

FVector2D SImage::ComputeDesiredSize(double) const {
  const FSlateBrush* B = Image.Get();
  return B ? B->ImageSize : FVector2D{0, 0};
}

void SImage::OnPaint(const FPaintArgs&, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style, bool bParentEnabled) const {
  const FSlateBrush* B = Image.Get();
  if (!B) return;
  FLinearColor Tint = Style.ColorAndOpacityTint * ColorAndOpacity.Get().GetColor(Style.ForegroundColor);
  if (!bParentEnabled) Tint.A *= 0.5f;
  Drawer.DrawBrush(*B, Geometry, Tint, Style.ForegroundColor);
}
