#pragma once
// One text in a text style: plain text (never markup), broken UTF-8 shown as U+FFFD, upper- or
// lower-cased by the style's policy, optionally wrapped at the width it was last given.
#include <memory>
#include <optional>
#include <string>

#include "Slate/SlateStyles.h"
#include "Slate/TextLayout.h"
#include "Slate/Widget.h"

class STextBlock : public SWidget {
 public:
  SLATE_BEGIN_ARGS(STextBlock) : _TextStyle(&FTextBlockStyle::GetDefault()), _AutoWrapText(false), _Justification(ETextJustify::Left) {}
  SLATE_ATTRIBUTE(std::string, Text)
  SLATE_ARGUMENT(const FTextBlockStyle*, TextStyle)
  SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
  SLATE_ARGUMENT(bool, AutoWrapText)
  SLATE_ARGUMENT(ETextJustify, Justification)
  SLATE_ATTRIBUTE(float, WrapTextAt)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetText(TAttribute<std::string> V) { Text = std::move(V); }
  std::string GetText() const { return Text.Get(); }
  void SetTextStyle(const FTextBlockStyle* V) { Style = V ? *V : FTextBlockStyle::GetDefault(); }
  void SetColorAndOpacity(TAttribute<FSlateColor> V) { ColorAndOpacity = std::move(V); }
  const FTextBlockStyle& GetTextStyle() const { return Style; }
  // The text as it is drawn (after the transform policy).
  std::string GetShownText() const;

 protected:
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  FTextLayoutKey MakeKey(double WrapWidth) const;
  TAttribute<std::string> Text;
  FTextBlockStyle Style;
  TAttribute<FSlateColor> ColorAndOpacity;
  TAttribute<float> WrapTextAt;
  bool bAutoWrap = false;
  ETextJustify Justify = ETextJustify::Left;
  mutable double LastWidth = -1;
  mutable FSlateTextLayout Layout;
};
