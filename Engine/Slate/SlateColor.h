#pragma once
// Colours as widgets give them: a specified linear colour, or "the foreground of the enclosing
// button or border". Linear light in memory; painting turns them back into sRGB bytes.
#include <cstdint>
#include <string_view>

#include "Core/Math.h"

// The standard sRGB transfer functions, per channel in 0..1.
float SrgbToLinearChannel(float Srgb);
float LinearToSrgbChannel(float Linear);

// An sRGB colour of 8-bit channels in linear light, alpha as given.
FLinearColor LinearFromSrgb(uint8_t R, uint8_t G, uint8_t B, float Alpha = 1.0f);
// A six-digit sRGB hexadecimal text ("09090B") in linear light with alpha 1; black when the
// text is not six hexadecimal digits.
FLinearColor LinearFromHex(std::string_view Hex);
// Back to 8-bit sRGB channels, alpha rounded from 0..1.
FColor SrgbFromLinear(const FLinearColor& Linear);

inline FLinearColor WithAlpha(FLinearColor C, float Alpha) { C.A = Alpha; return C; }
inline FLinearColor operator*(const FLinearColor& A, const FLinearColor& B) { return {A.R * B.R, A.G * B.G, A.B * B.B, A.A * B.A}; }

class FSlateColor {
 public:
  FSlateColor() = default;
  FSlateColor(const FLinearColor& InColor) : Color(InColor) {}
  static FSlateColor UseForeground() { FSlateColor C; C.bUseForeground = true; return C; }
  bool IsColorSpecified() const { return !bUseForeground; }
  const FLinearColor& GetSpecifiedColor() const { return Color; }
  // The colour to draw with, given the foreground of the enclosing widget.
  FLinearColor GetColor(const FLinearColor& InheritedForeground) const { return bUseForeground ? InheritedForeground : Color; }
  bool operator==(const FSlateColor&) const = default;

 private:
  FLinearColor Color = FLinearColor::White();
  bool bUseForeground = false;
};
