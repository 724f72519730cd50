#pragma once
// The fourteen colours of the interface, given in sRGB and held in linear light (alpha 1),
// made once when the program starts. Border and Raised carry the same value, as do Surface and
// OnBright; each name is used only in its own roles.
#include "Core/Math.h"
#include "Slate/SlateColor.h"

namespace LumivalePalette {
inline const FLinearColor Background = LinearFromHex("09090B");
inline const FLinearColor Text = LinearFromHex("E0E0E0");
inline const FLinearColor Muted = LinearFromHex("A1A1AA");
inline const FLinearColor Surface = LinearFromHex("18181B");
inline const FLinearColor SurfaceHover = LinearFromHex("1F1F23");
inline const FLinearColor Border = LinearFromHex("27272A");
inline const FLinearColor Raised = LinearFromHex("27272A");
inline const FLinearColor Strong = LinearFromHex("3F3F46");
inline const FLinearColor Bright = LinearFromHex("FAFAFA");
inline const FLinearColor BrightHover = LinearFromHex("E4E4E7");
inline const FLinearColor BrightPressed = LinearFromHex("D4D4D8");
inline const FLinearColor OnBright = LinearFromHex("18181B");
inline const FLinearColor Accent = LinearFromHex("3B82F6");
inline const FLinearColor Danger = LinearFromHex("F87171");
}  // namespace LumivalePalette
