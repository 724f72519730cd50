/*
 * Builds a layout key from the current attributes and lets the layout update from it, both when
 * measuring and when painting. Painting records the width it was given, and the next measurement
 * wraps to that width, so a change of width reaches the desired size one pass later.
 */
#include "Slate/Widgets/TextBlock.h"

#include "Slate/SlateDrawer.h"

void STextBlock::Construct(const FArguments& Args) {
  Text = Args._Text;
  Style = Args._TextStyle ? *Args._TextStyle : FTextBlockStyle::GetDefault();
  ColorAndOpacity = Args._ColorAndOpacity;
  WrapTextAt = Args._WrapTextAt;
  bAutoWrap = Args._AutoWrapText;
  Justify = Args._Justification;
  Overflow = Args._OverflowPolicy;
}

FTextLayoutKey STextBlock::MakeKey(double WrapWidth) const {
  FTextLayoutKey Key;
  Key.Text = Text.Get();
  Key.Font = Style.Font;
  Key.Transform = Style.TransformPolicy;
  Key.Justify = Justify;
  // An explicit WrapTextAt wins over automatic wrapping. With neither, WrapWidth keeps the key's
  // default, which OnPaint recognises as negative.
  const float At = WrapTextAt.Get(0.0f);
  if (At > 0) Key.WrapWidth = At;
  else if (bAutoWrap && WrapWidth > 0) Key.WrapWidth = WrapWidth;
  return Key;
}

std::string STextBlock::GetShownText() const {
  Layout.Update(MakeKey(LastWidth));
  return Layout.GetShownText();
}

FVector2D STextBlock::ComputeDesiredSize(double) const {
  // A wrapping text asks for the width it was given last frame, as wide as one line before that.
  Layout.Update(MakeKey(LastWidth));
  return Layout.GetSize();
}

void STextBlock::OnPaint(const FPaintArgs&, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                         bool bParentEnabled) const {
  LastWidth = Geometry.Size.X;
  Layout.Update(MakeKey(LastWidth));
  const FSlateColor Colour = ColorAndOpacity.IsSet() ? ColorAndOpacity.Get() : Style.ColorAndOpacity;
  FLinearColor C = Colour.GetColor(WidgetStyle.ForegroundColor) * WidgetStyle.ColorAndOpacityTint;
  // Only a colour of the text's own is halved here; one taken from the foreground is used as the
  // parent passed it.
  if (!bParentEnabled && Colour.IsColorSpecified()) C.A *= 0.5f;
  const double Top = 0;
  double Left = 0;
  // Shifts unwrapped text by the spare room: 60 wide text in 100 starts at 20 when centred and at
  // 40 when right-aligned.
  if (!bAutoWrap && Justify != ETextJustify::Left && Geometry.Size.X > Layout.GetSize().X)
    Left = Justify == ETextJustify::Center ? (Geometry.Size.X - Layout.GetSize().X) * 0.5 : Geometry.Size.X - Layout.GetSize().X;
  const FTextLayoutKey Key = MakeKey(LastWidth);
  // Only unwrapped text that is too wide is cut.
  bCut = Overflow == ETextOverflowPolicy::Ellipsis && Key.WrapWidth < 0 && Layout.GetSize().X > Geometry.Size.X;
  if (bCut) {
    FTextLayoutKey CutKey = Key;
    CutKey.EllipsisWidth = Geometry.Size.X;
    CutLayout.Update(CutKey);
    // The layout has the final word on whether an ellipsis was really placed.
    bCut = CutLayout.IsEllipsized();
    Drawer.DrawText(CutLayout, Geometry, {0, Top}, C);
    return;
  }
  Drawer.DrawText(Layout, Geometry, {Left, Top}, C);
}
