/*
 * Converts colours between 8-bit or hexadecimal sRGB and linear floats. Hex text is parsed to
 * bytes and goes through LinearFromSrgb; SrgbFromLinear is the way back. Alpha skips the transfer
 * curve both ways.
 */
#include "Slate/SlateColor.h"

#include <cmath>
#include "Core/Utf8.h"

float SrgbToLinearChannel(float Srgb) {
  return Srgb <= 0.04045f ? Srgb / 12.92f : std::pow((Srgb + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgbChannel(float Linear) {
  // Out-of-range light is cut to 0..1 here, which also keeps std::pow from a negative base.
  if (Linear <= 0.0f) return 0.0f;
  if (Linear >= 1.0f) return 1.0f;
  return Linear <= 0.0031308f ? Linear * 12.92f : 1.055f * std::pow(Linear, 1.0f / 2.4f) - 0.055f;
}

FLinearColor LinearFromSrgb(uint8_t R, uint8_t G, uint8_t B, float Alpha) {
  return {SrgbToLinearChannel(R / 255.0f), SrgbToLinearChannel(G / 255.0f), SrgbToLinearChannel(B / 255.0f), Alpha};
}

namespace {
int HexDigit(char C) { return HexDigitValue(C); }
}  // namespace

FLinearColor LinearFromHex(std::string_view Hex) {
  if (Hex.size() != 6) return FLinearColor::Black();
  uint8_t Channels[3];
  for (int I = 0; I < 3; ++I) {
    const int High = HexDigit(Hex[I * 2]), Low = HexDigit(Hex[I * 2 + 1]);
    if (High < 0 || Low < 0) return FLinearColor::Black();
    // Two digits make one byte: "1F" gives 1 * 16 + 15 = 31.
    Channels[I] = static_cast<uint8_t>(High * 16 + Low);
  }
  return LinearFromSrgb(Channels[0], Channels[1], Channels[2]);
}

FColor SrgbFromLinear(const FLinearColor& Linear) {
  // Rounds to nearest: alpha 0.5 gives 127.5, stored as 128.
  auto Byte = [](float V) { return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0f, 1.0f) * 255.0f)); };
  return FColor(Byte(LinearToSrgbChannel(Linear.R)), Byte(LinearToSrgbChannel(Linear.G)), Byte(LinearToSrgbChannel(Linear.B)),
                Byte(Linear.A));
}
