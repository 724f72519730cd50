#pragma once
// The looks a style set holds for each kind of widget.
#include <memory>
#include <string>

#include "Slate/SlateBrush.h"
#include "Slate/SlateColor.h"
#include "Slate/SlateTypes.h"

// A font of the toolkit's one family in a typeface ("Regular", "Bold", "Medium", "Light") at a
// size in points (drawn at 96 dots an inch, so 12 points are 16 slate units high).
struct FSlateFontInfo {
  std::string TypefaceFontName = "Regular";
  float Size = 10;
  int32_t LetterSpacing = 0;  // thousandths of an em
  bool operator==(const FSlateFontInfo&) const = default;
};

struct FSlateWidgetStyle {
  virtual ~FSlateWidgetStyle() = default;
};

struct FTextBlockStyle : FSlateWidgetStyle {
  FSlateFontInfo Font;
  FSlateColor ColorAndOpacity = FSlateColor(FLinearColor::White());
  ETextTransformPolicy TransformPolicy = ETextTransformPolicy::None;
  FTextBlockStyle& SetFont(const FSlateFontInfo& V) { Font = V; return *this; }
  FTextBlockStyle& SetColorAndOpacity(const FSlateColor& V) { ColorAndOpacity = V; return *this; }
  FTextBlockStyle& SetTransformPolicy(ETextTransformPolicy V) { TransformPolicy = V; return *this; }
  static const FTextBlockStyle& GetDefault();
};

struct FButtonStyle : FSlateWidgetStyle {
  FSlateBrush Normal, Hovered, Pressed, Disabled;
  FSlateColor NormalForeground = FSlateColor(FLinearColor::White());
  FSlateColor HoveredForeground = FSlateColor(FLinearColor::White());
  FSlateColor PressedForeground = FSlateColor(FLinearColor::White());
  FSlateColor DisabledForeground = FSlateColor(FLinearColor{1, 1, 1, 0.6f});
  FMargin NormalPadding{2};
  FMargin PressedPadding{2};
  static const FButtonStyle& GetDefault();
};

struct FProgressBarStyle : FSlateWidgetStyle {
  FSlateBrush BackgroundImage, FillImage, MarqueeImage;
  static const FProgressBarStyle& GetDefault();
};

struct FEditableTextBoxStyle : FSlateWidgetStyle {
  FSlateBrush BackgroundImageNormal, BackgroundImageHovered, BackgroundImageFocused, BackgroundImageReadOnly;
  FMargin Padding{4, 2};
  FTextBlockStyle TextStyle;
  FSlateColor ForegroundColor = FSlateColor(FLinearColor::White());
  FSlateColor BackgroundColor = FSlateColor(FLinearColor::White());
  FSlateColor ReadOnlyForegroundColor = FSlateColor(FLinearColor{1, 1, 1, 0.5f});
  FSlateColor FocusedForegroundColor = FSlateColor(FLinearColor::White());
  static const FEditableTextBoxStyle& GetDefault();
};

struct FCheckBoxStyle : FSlateWidgetStyle {
  FSlateBrush UncheckedImage, UncheckedHoveredImage, UncheckedPressedImage;
  FSlateBrush CheckedImage, CheckedHoveredImage, CheckedPressedImage;
  FMargin Padding{2, 0, 0, 0};
  FSlateColor ForegroundColor = FSlateColor(FLinearColor::White());
  FSlateColor HoveredForeground = FSlateColor(FLinearColor::White());
  FSlateColor PressedForeground = FSlateColor(FLinearColor::White());
  FSlateColor CheckedForeground = FSlateColor(FLinearColor::White());
  FSlateColor CheckedHoveredForeground = FSlateColor(FLinearColor::White());
  FSlateColor CheckedPressedForeground = FSlateColor(FLinearColor::White());
  static const FCheckBoxStyle& GetDefault();
};

struct FSliderStyle : FSlateWidgetStyle {
  FSlateBrush NormalBarImage, HoveredBarImage, DisabledBarImage;
  FSlateBrush NormalThumbImage, HoveredThumbImage, DisabledThumbImage;
  float BarThickness = 2;
  static const FSliderStyle& GetDefault();
};

// A rounded-box brush (the toolkit's most common brush): fill, fixed corner radius, outline.
FSlateBrush MakeRoundedBoxBrush(const FLinearColor& Fill, float CornerRadius, const FLinearColor& Outline = FLinearColor::Transparent(),
                                float OutlineWidth = 0);
// A pill (corners of half the height), or a circle in a square box.
FSlateBrush MakeHalfHeightBrush(const FLinearColor& Fill, const FVector2D& ImageSize = {0, 0});
