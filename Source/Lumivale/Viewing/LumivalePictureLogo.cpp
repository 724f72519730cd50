/*
 * Turns the logo entry of the scene's extras into a checked look. The address and the four main
 * shares are all required, while the plate is optional and decides at the end whether the tint
 * stays. The result counts only when bValid is set.
 */
#include "Viewing/LumivalePictureLogo.h"

#include <cmath>

namespace {

// The number Name of Object when it lies in the range (Low excluded when bAboveLow).
std::optional<float> ShareIn(const FJsonValue& Object, const char* Name, double Low, double High, bool bAboveLow) {
  const std::optional<double> Value = FJson::GetNumber(Object, Name);
  // NaN would slip through the range test below, since every comparison with it is false.
  if (!Value || !std::isfinite(*Value)) return std::nullopt;
  if (*Value > High || *Value < Low || (bAboveLow && *Value <= Low)) return std::nullopt;
  return static_cast<float>(*Value);
}

}  // namespace

FLumivalePictureLogo ReadPictureLogo(const FJsonValue& Extras) {
  FLumivalePictureLogo Logo;
  const FJsonValue* Entry = FJson::GetObject(Extras, "korvix_picture_logo");
  if (!Entry) return Logo;
  const std::optional<std::string> Url = FJson::GetString(*Entry, "logo_url");
  const FJsonValue* Look = FJson::GetObject(*Entry, "look");
  if (!Url || Url->empty() || !Look) return Logo;
  const auto Width = ShareIn(*Look, "width_share", 0, 0.5, true);
  const auto Height = ShareIn(*Look, "max_height_share", 0, 0.5, true);
  const auto Margin = ShareIn(*Look, "margin_share", 0, 0.2, false);
  const auto Opacity = ShareIn(*Look, "opacity", 0, 1, true);
  // Nothing has been stored yet, so a single bad value returns the untouched default.
  if (!Width || !Height || !Margin || !Opacity) return Logo;
  Logo.LogoUrl = *Url;
  Logo.WidthShare = *Width;
  Logo.HeightShare = *Height;
  Logo.MarginShare = *Margin;
  Logo.Opacity = *Opacity;
  const std::optional<std::string> Tone = FJson::GetString(*Look, "logo_tone");
  // A missing tone also means tinted; only "own", in any letter case, turns it off.
  Logo.bTinted = !(Tone && FJson::EqualsIgnoreCase(*Tone, "own"));

  const FJsonValue* Plate = FJson::GetObject(*Look, "plate");
  const auto PlateOpacity = Plate ? ShareIn(*Plate, "opacity", 0, 1, false) : std::nullopt;
  const auto Padding = Plate ? ShareIn(*Plate, "padding_share", 0, 1, false) : std::nullopt;
  const auto Radius = Plate ? ShareIn(*Plate, "radius_share", 0, 0.5, false) : std::nullopt;
  // The plate is taken whole or not at all: a radius share of 0.6 also discards a good opacity and
  // padding.
  if (PlateOpacity && Padding && Radius) {
    Logo.PlateOpacity = *PlateOpacity;
    Logo.PlatePaddingShare = *Padding;
    Logo.PlateRadiusShare = *Radius;
  } else {
    // A logo without a plate keeps its own colours.
    Logo.bTinted = false;
  }
  Logo.bValid = true;
  return Logo;
}
