#pragma once
// The style set's names ("Lumivale." and the item; looked up ignoring case) and the palette, built
// once before anything else so that the style set, the widget kit and the screens share one form
// of every name and one value of every colour.
#include <string>
#include <vector>

#include "Core/Math.h"

namespace LumivaleStyle {
// Brushes.
extern const std::string Card, Panel, Bar, Backdrop, LoadingScrim, Clear, Ground, VideoDim, Pill, Placeholder, Avatar,
    Line, SwitchOn, SwitchOff, SwitchKnob, Segments, SegmentChosen, FocusRing, RecordingDot, KeyCap;
// Button styles.
extern const std::string ButtonPrimary, ButtonGhost, ButtonLink, ButtonRow, ButtonTile, ButtonGoogle;
// Other widget styles.
extern const std::string ProgressBar, TextBox, CheckBox, Slider;
// Text styles.
extern const std::string TextTitle, TextHeading, TextBody, TextStrong, TextButton, TextButtonStrong, TextMuted, TextLabel,
    TextError, TextDanger, TextCaps, TextValue, TextKey;

// Every name above, brushes first, in the order listed.
const std::vector<std::string>& AllNames();
// Whether two style names are the same name (they compare ignoring case).
bool SameStyleName(const std::string& A, const std::string& B);
}  // namespace LumivaleStyle

namespace LumivalePalette {
extern const FLinearColor ColourGround, ColourTextSource, ColourMuted, ColourPanel, ColourHover, ColourLine, ColourBorder,
    ColourRaised, ColourBright, ColourBrightHover, ColourBrightPressed, ColourOnBright, ColourAccent, ColourDanger,
    ColourText, ColourMutedKit, ColourDangerKit;
}  // namespace LumivalePalette
