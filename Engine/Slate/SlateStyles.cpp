/*
 * Builds the looks widgets fall back on when a style set has no entry for them. The two brush
 * makers give the shapes, and each GetDefault fills one static style on its first call and hands
 * out the same object from then on. The check box differs: its default lives in the core style
 * set, made by MakeCoreStyle, and is fetched from there by name.
 */
#include "Slate/SlateStyles.h"

#include "Slate/SlateStyleSet.h"

FSlateBrush MakeRoundedBoxBrush(const FLinearColor& Fill, float CornerRadius, const FLinearColor& Outline, float OutlineWidth) {
  FSlateBrush B;
  B.DrawAs = ESlateBrushDrawType::RoundedBox;
  B.TintColor = FSlateColor(Fill);
  B.OutlineSettings.CornerRadii = {CornerRadius, CornerRadius, CornerRadius, CornerRadius};
  B.OutlineSettings.Color = FSlateColor(Outline);
  B.OutlineSettings.Width = OutlineWidth;
  B.OutlineSettings.RoundingType = ESlateBrushRoundingType::FixedRadius;
  return B;
}

// Sets no corner radii, because the rounding type takes them from the height: an 8 by 8 brush gets
// a radius of 4 and so is a circle.
FSlateBrush MakeHalfHeightBrush(const FLinearColor& Fill, const FVector2D& ImageSize) {
  FSlateBrush B;
  B.DrawAs = ESlateBrushDrawType::RoundedBox;
  B.TintColor = FSlateColor(Fill);
  B.ImageSize = ImageSize;
  B.OutlineSettings.RoundingType = ESlateBrushRoundingType::HalfHeightRadius;
  return B;
}

namespace {
FSlateBrush VectorBrush(std::string Svg, const FVector2D& Size) {
  FSlateBrush B;
  B.DrawAs = ESlateBrushDrawType::Image;
  B.ImageSize = Size;
  // Tinted with the foreground colour instead of a fixed one; the pictures below are stroked in
  // white.
  B.TintColor = FSlateColor::UseForeground();
  B.Vector = FSlateVectorImage::FromData(std::move(Svg));
  return B;
}

// The stroke is 1.5 wide and centred on the rectangle's edge, so it reaches from 0.25 to 15.75 and
// stays inside the 16 unit box.
const char* const UncheckedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="1" y="1" width="14" height="14" rx="3" fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="1.5"/></svg>)";
const char* const CheckedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="1" y="1" width="14" height="14" rx="3" fill="none" stroke="#ffffff" stroke-width="1.5"/>)"
    R"(<path d="M4.5 8.2l2.4 2.4 4.6-5" fill="none" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>)";

// Must not ask for FCheckBoxStyle::GetDefault, which reads the very set being built here. The
// check box look is stored as a widget style under its type; the brushes pick the non-template Set
// and land among the brushes.
FSlateStyleSet MakeCoreStyle() {
  FSlateStyleSet Set("CoreStyle");
  FCheckBoxStyle Check;
  Check.UncheckedImage = Check.UncheckedHoveredImage = Check.UncheckedPressedImage = VectorBrush(UncheckedSvg, {16, 16});
  Check.CheckedImage = Check.CheckedHoveredImage = Check.CheckedPressedImage = VectorBrush(CheckedSvg, {16, 16});
  Set.Set("Checkbox", Check);
  Set.Set("Throbber.CircleChunk", MakeHalfHeightBrush(FLinearColor::White(), {8, 8}));
  Set.Set("WhiteBrush", [] { FSlateBrush B; B.DrawAs = ESlateBrushDrawType::Box; return B; }());
  return Set;
}
}  // namespace

const ISlateStyle& FCoreStyle::Get() {
  static const FSlateStyleSet Style = MakeCoreStyle();
  return Style;
}

const FTextBlockStyle& FTextBlockStyle::GetDefault() {
  static const FTextBlockStyle Style;
  return Style;
}

const FButtonStyle& FButtonStyle::GetDefault() {
  static const FButtonStyle Style = [] {
    FButtonStyle S;
    S.Normal = MakeRoundedBoxBrush(FLinearColor{0.05f, 0.05f, 0.05f, 1}, 4);
    S.Hovered = MakeRoundedBoxBrush(FLinearColor{0.1f, 0.1f, 0.1f, 1}, 4);
    S.Pressed = MakeRoundedBoxBrush(FLinearColor{0.02f, 0.02f, 0.02f, 1}, 4);
    // Copied from Normal to keep its shape; only the tint changes, to the same grey at half
    // opacity.
    S.Disabled = S.Normal;
    S.Disabled.TintColor = FSlateColor(FLinearColor{0.05f, 0.05f, 0.05f, 0.5f});
    return S;
  }();
  return Style;
}

const FProgressBarStyle& FProgressBarStyle::GetDefault() {
  static const FProgressBarStyle Style = [] {
    FProgressBarStyle S;
    S.BackgroundImage = MakeRoundedBoxBrush(FLinearColor{0.1f, 0.1f, 0.1f, 1}, 2);
    S.FillImage = S.MarqueeImage = MakeRoundedBoxBrush(FLinearColor::White(), 2);
    return S;
  }();
  return Style;
}

const FEditableTextBoxStyle& FEditableTextBoxStyle::GetDefault() {
  static const FEditableTextBoxStyle Style = [] {
    FEditableTextBoxStyle S;
    S.BackgroundImageNormal = S.BackgroundImageHovered = S.BackgroundImageFocused = S.BackgroundImageReadOnly =
        MakeRoundedBoxBrush(FLinearColor{0.02f, 0.02f, 0.02f, 1}, 2);
    return S;
  }();
  return Style;
}

// The "Checkbox" entry of the core set must exist under this type: GetWidgetStyle answers a miss
// by calling GetDefault, which would come straight back here without end.
const FCheckBoxStyle& FCheckBoxStyle::GetDefault() {
  return FCoreStyle::Get().GetWidgetStyle<FCheckBoxStyle>("Checkbox");
}

const FSliderStyle& FSliderStyle::GetDefault() {
  static const FSliderStyle Style = [] {
    FSliderStyle S;
    // A radius of 1 is half the default BarThickness of 2, so the bar's ends are fully round.
    // Hovered and disabled sliders look like normal ones.
    S.NormalBarImage = S.HoveredBarImage = S.DisabledBarImage = MakeRoundedBoxBrush(FLinearColor{0.3f, 0.3f, 0.3f, 1}, 1);
    S.NormalThumbImage = S.HoveredThumbImage = S.DisabledThumbImage = MakeHalfHeightBrush(FLinearColor::White(), {12, 12});
    return S;
  }();
  return Style;
}
