#pragma once
// The style set's fourteen colours under the names the looks are written in, each one of the
// process-wide palette constants (so there is one value of every colour). Border and Raised
// carry the same value, as do Surface and OnBright; each name is used only in its own roles.
#include "Shell/LumivaleStyleNames.h"

namespace LumivalePalette {
inline const FLinearColor& Background = ColourGround;
inline const FLinearColor& Text = ColourText;
inline const FLinearColor& Muted = ColourMuted;
inline const FLinearColor& Surface = ColourPanel;
inline const FLinearColor& SurfaceHover = ColourHover;
inline const FLinearColor& Border = ColourLine;
inline const FLinearColor& Raised = ColourBorder;
inline const FLinearColor& Strong = ColourRaised;
inline const FLinearColor& Bright = ColourBright;
inline const FLinearColor& BrightHover = ColourBrightHover;
inline const FLinearColor& BrightPressed = ColourBrightPressed;
inline const FLinearColor& OnBright = ColourOnBright;
inline const FLinearColor& Accent = ColourAccent;
inline const FLinearColor& Danger = ColourDanger;
}  // namespace LumivalePalette
