#pragma once
// Blurs what lies behind its area (inside its rounded corners), then draws its child over it.
// The blur is worked out again only when what lies behind it changed.
#include "Slate/SlateDrawer.h"
#include "Slate/Widgets/Slot.h"

class SBackgroundBlur : public SWidget {
 public:
  SLATE_BEGIN_ARGS(SBackgroundBlur)
      : _BlurStrength(0.0f), _Padding(FMargin(2)), _HAlign(HAlign_Fill), _VAlign(VAlign_Fill),
        _LowQualityFallbackBrush(static_cast<const FSlateBrush*>(nullptr)) {}
  SLATE_ATTRIBUTE(float, BlurStrength)
  SLATE_ARGUMENT(FVector4, CornerRadius)
  SLATE_ATTRIBUTE(FMargin, Padding)
  SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
  SLATE_ARGUMENT(EVerticalAlignment, VAlign)
  SLATE_ARGUMENT(const FSlateBrush*, LowQualityFallbackBrush)
  SLATE_DEFAULT_SLOT(FArguments, Content)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args);
  float GetBlurStrength() const { return BlurStrength.Get(); }
  const FVector4& GetCornerRadius() const { return CornerRadius; }
  // How many frames really blurred (the others drew the blur kept from an unchanged backdrop).
  uint64_t GetBlursComputed() const { return Cache.Computed; }
  void ForEachChild(const std::function<void(SWidget&)>& Visit) const override { Visit(*ChildSlot.Widget); }
  void ArrangeChildren(const FGeometry& Allotted, FArrangedChildren& Out) const override;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  FSimpleSlot ChildSlot;
  TAttribute<float> BlurStrength;
  FVector4 CornerRadius;
  const FSlateBrush* Fallback = nullptr;
  mutable FBlurCache Cache;
};
