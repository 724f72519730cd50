/*
 * Gives the interface a single spelling for each style name and a single value for each colour, as
 * constants that do not change once built. Toolkit widgets pass the name constants to the style
 * set to fetch their brushes and text styles, and AllNames hands out the same strings as one list.
 * SameStyleName is the matching test for two spellings. The colours are parsed from hex strings,
 * and a few take their value from another colour instead of from a string of their own.
 */
#include "Shell/LumivaleStyleNames.h"

#include "Core/Utf8.h"
#include "Slate/SlateColor.h"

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

// The list is written out by hand and nothing ties it to the definitions above, so a new name must
// be added here as well or callers that walk the list will miss it. The vector copies the strings
// on the first call and keeps those copies. A first call from another file's static initialiser
// could run before the names are built and keep empty strings for good.
const std::vector<std::string>& AllNames() {
  static const std::vector<std::string> Names = {
      Card, Panel, Bar, Backdrop, LoadingScrim, Clear, Ground, VideoDim, Pill, Placeholder, Avatar, Line, SwitchOn,
      SwitchOff, SwitchKnob, Segments, SegmentChosen, FocusRing, RecordingDot, KeyCap, ButtonPrimary, ButtonGhost,
      ButtonLink, ButtonRow, ButtonTile, ButtonGoogle, ProgressBar, TextBox, CheckBox, Slider, TextTitle, TextHeading,
      TextBody, TextStrong, TextButton, TextButtonStrong, TextMuted, TextLabel, TextError, TextDanger, TextCaps,
      TextValue, TextKey};
  return Names;
}

// "lumivale.card" and "Lumivale.Card" are one name here, while a plain == would tell them apart.
bool SameStyleName(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }
}  // namespace LumivaleStyle

namespace LumivalePalette {
const FLinearColor ColourGround = LinearFromHex("09090B");
const FLinearColor ColourTextSource = LinearFromHex("E0E0E0");
const FLinearColor ColourMuted = LinearFromHex("A1A1AA");
const FLinearColor ColourPanel = LinearFromHex("18181B");
const FLinearColor ColourHover = LinearFromHex("1F1F23");
const FLinearColor ColourLine = LinearFromHex("27272A");
// Takes its value from the line above, so changing the line colour changes the borders too.
const FLinearColor ColourBorder = ColourLine;
const FLinearColor ColourRaised = LinearFromHex("3F3F46");
const FLinearColor ColourBright = LinearFromHex("FAFAFA");
const FLinearColor ColourBrightHover = LinearFromHex("E4E4E7");
const FLinearColor ColourBrightPressed = LinearFromHex("D4D4D8");
// Has the same hex value as ColourPanel but is parsed separately: a new panel colour does not
// alter what is drawn on bright surfaces.
const FLinearColor ColourOnBright = LinearFromHex("18181B");
const FLinearColor ColourAccent = LinearFromHex("3B82F6");
const FLinearColor ColourDanger = LinearFromHex("F87171");
// This and the next two are copies made at start-up. Placed above its source, a copy would read a
// colour that is still all zeros.
const FLinearColor ColourText = ColourTextSource;
const FLinearColor ColourMutedKit = ColourMuted;
const FLinearColor ColourDangerKit = ColourDanger;
}  // namespace LumivalePalette
