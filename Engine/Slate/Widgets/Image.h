#pragma once
// Draws one brush over its area; its desired size is the brush's image size.
#include "Slate/Widget.h"

class SImage : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SImage) : _Image(static_cast<const FSlateBrush*>(nullptr)), _ColorAndOpacity(FSlateColor(FLinearColor::White())) {}
  SLATE_ATTRIBUTE(const FSlateBrush*, Image)
  SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
  // Keeps a shared brush (a replaced picture) alive for as long as the image exists.
  SLATE_ARGUMENT(std::shared_ptr<const FSlateBrush>, OwnedImage)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetImage(TAttribute<const FSlateBrush*> V) { Image = std::move(V); }
  void SetOwnedImage(std::shared_ptr<const FSlateBrush> Brush);
  void SetColorAndOpacity(TAttribute<FSlateColor> V) { ColorAndOpacity = std::move(V); }
  const FSlateBrush* GetImage() const { return Image.Get(); }

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  TAttribute<const FSlateBrush*> Image;
  TAttribute<FSlateColor> ColorAndOpacity;
  std::shared_ptr<const FSlateBrush> Owned;
};
