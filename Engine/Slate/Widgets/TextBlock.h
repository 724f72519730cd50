#pragma once
// One text in a text style: plain text (never markup), broken UTF-8 shown as U+FFFD, upper- or
// lower-cased by the style's policy, optionally wrapped at the width it was last given, or
// (one line, overflow policy Ellipsis) cut with "…" when its place is narrower than the text.
#include <memory>
#include <optional>
#include <string>

#include "Slate/SlateStyles.h"
#include "Slate/TextLayout.h"
#include "Slate/Widget.h"

class STextBlock : public SWidget {
 public:
  SLATE_BEGIN_ARGS(STextBlock)
      : _TextStyle(&FTextBlockStyle::GetDefault()), _AutoWrapText(false), _Justification(ETextJustify::Left),
        _OverflowPolicy(ETextOverflowPolicy::Clip) {}
  SLATE_ATTRIBUTE(std::string, Text)
  SLATE_ARGUMENT(const FTextBlockStyle*, TextStyle)
  SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
  SLATE_ARGUMENT(bool, AutoWrapText)
  SLATE_ARGUMENT(ETextJustify, Justification)
  SLATE_ATTRIBUTE(float, WrapTextAt)
  SLATE_ARGUMENT(ETextOverflowPolicy, OverflowPolicy)
  SLATE_END_ARGS()

  void Construct(const FArguments& Args);
  void SetText(TAttribute<std::string> V) { Text = std::move(V); }
  std::string GetText() const { return Text.Get(); }
  void SetTextStyle(const FTextBlockStyle* V) { Style = V ? *V : FTextBlockStyle::GetDefault(); }
  void SetColorAndOpacity(TAttribute<FSlateColor> V) { ColorAndOpacity = std::move(V); }
  void SetOverflowPolicy(ETextOverflowPolicy V) { Overflow = V; }
  // The last paint left part of the text out for the ellipsis.
  bool WasCut() const { return bCut; }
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
  ETextOverflowPolicy Overflow = ETextOverflowPolicy::Clip;
  mutable double LastWidth = -1;
  mutable FSlateTextLayout Layout;
  // The layout cut to the painted width; the full one still gives the desired size.
  mutable FSlateTextLayout CutLayout;
  mutable bool bCut = false;
};
