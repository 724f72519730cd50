#include "Shell/LumivaleStyleNames.h"

#include <cmath>

#include "Core/Utf8.h"

// Names and colours are defined in this one file, in this order, so that static initialisation
// builds the names before the palette and every copied colour after its source.
namespace LumivaleStyle {
const std::string Card = "Lumivale.Card", Panel = "Lumivale.Panel", Bar = "Lumivale.Bar",
                  Backdrop = "Lumivale.Backdrop", LoadingScrim = "Lumivale.LoadingScrim", Clear = "Lumivale.Clear",
                  Ground = "Lumivale.Ground", VideoDim = "Lumivale.VideoDim", Pill = "Lumivale.Pill",
                  Placeholder = "Lumivale.Placeholder", Avatar = "Lumivale.Avatar", Line = "Lumivale.Line",
                  SwitchOn = "Lumivale.Switch.On", SwitchOff = "Lumivale.Switch.Off",
                  SwitchKnob = "Lumivale.Switch.Knob", Segments = "Lumivale.Segments",
                  SegmentChosen = "Lumivale.SegmentChosen", FocusRing = "Lumivale.FocusRing",
                  RecordingDot = "Lumivale.RecordingDot", KeyCap = "Lumivale.KeyCap";
const std::string ButtonPrimary = "Lumivale.Button.Primary", ButtonGhost = "Lumivale.Button.Ghost",
                  ButtonLink = "Lumivale.Button.Link", ButtonRow = "Lumivale.Button.Row",
                  ButtonTile = "Lumivale.Button.Tile", ButtonGoogle = "Lumivale.Button.Google";
const std::string ProgressBar = "Lumivale.ProgressBar", TextBox = "Lumivale.TextBox", CheckBox = "Lumivale.CheckBox",
                  Slider = "Lumivale.Slider";
const std::string TextTitle = "Lumivale.Text.Title", TextHeading = "Lumivale.Text.Heading",
                  TextBody = "Lumivale.Text.Body", TextStrong = "Lumivale.Text.Strong",
                  TextButton = "Lumivale.Text.Button", TextButtonStrong = "Lumivale.Text.ButtonStrong",
                  TextMuted = "Lumivale.Text.Muted", TextLabel = "Lumivale.Text.Label",
                  TextError = "Lumivale.Text.Error", TextDanger = "Lumivale.Text.Danger",
                  TextCaps = "Lumivale.Text.Caps", TextValue = "Lumivale.Text.Value", TextKey = "Lumivale.Text.Key";

const std::vector<std::string>& AllNames() {
  static const std::vector<std::string> Names = {
      Card, Panel, Bar, Backdrop, LoadingScrim, Clear, Ground, VideoDim, Pill, Placeholder, Avatar, Line, SwitchOn,
      SwitchOff, SwitchKnob, Segments, SegmentChosen, FocusRing, RecordingDot, KeyCap, ButtonPrimary, ButtonGhost,
      ButtonLink, ButtonRow, ButtonTile, ButtonGoogle, ProgressBar, TextBox, CheckBox, Slider, TextTitle, TextHeading,
      TextBody, TextStrong, TextButton, TextButtonStrong, TextMuted, TextLabel, TextError, TextDanger, TextCaps,
      TextValue, TextKey};
  return Names;
}

bool SameStyleName(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }
}  // namespace LumivaleStyle

namespace {
// The standard sRGB transfer function for one 8-bit channel.
float SrgbToLinear(int Channel) {
  const double C = Channel / 255.0;
  return static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}
}  // namespace

FLinearColor LinearColorFromSrgbHex(const std::string& Hex) {
  if (Hex.size() != 6) return FLinearColor::Black();
  int Channels[3];
  for (int I = 0; I < 3; ++I) {
    const int High = HexDigit(Hex[2 * I]), Low = HexDigit(Hex[2 * I + 1]);
    if (High < 0 || Low < 0) return FLinearColor::Black();
    Channels[I] = High * 16 + Low;
  }
  return {SrgbToLinear(Channels[0]), SrgbToLinear(Channels[1]), SrgbToLinear(Channels[2]), 1.0f};
}

namespace LumivalePalette {
const FLinearColor ColourGround = LinearColorFromSrgbHex("09090B");
const FLinearColor ColourTextSource = LinearColorFromSrgbHex("E0E0E0");
const FLinearColor ColourMuted = LinearColorFromSrgbHex("A1A1AA");
const FLinearColor ColourPanel = LinearColorFromSrgbHex("18181B");
const FLinearColor ColourHover = LinearColorFromSrgbHex("1F1F23");
const FLinearColor ColourLine = LinearColorFromSrgbHex("27272A");
const FLinearColor ColourBorder = ColourLine;
const FLinearColor ColourRaised = LinearColorFromSrgbHex("3F3F46");
const FLinearColor ColourBright = LinearColorFromSrgbHex("FAFAFA");
const FLinearColor ColourBrightHover = LinearColorFromSrgbHex("E4E4E7");
const FLinearColor ColourBrightPressed = LinearColorFromSrgbHex("D4D4D8");
const FLinearColor ColourOnBright = LinearColorFromSrgbHex("18181B");
const FLinearColor ColourAccent = LinearColorFromSrgbHex("3B82F6");
const FLinearColor ColourDanger = LinearColorFromSrgbHex("F87171");
const FLinearColor ColourText = ColourTextSource;
const FLinearColor ColourMutedKit = ColourMuted;
const FLinearColor ColourDangerKit = ColourDanger;
}  // namespace LumivalePalette
