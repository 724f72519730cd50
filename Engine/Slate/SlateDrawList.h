#pragma once
// What one frame drew, as a list of the drawer's calls with everything that decides their
// pixels. Compared with the list of the frame before, it says which pixels can have changed
// (the damage): those of every call that differs, and all of a backdrop blur's area once a call
// under it changed any of it (it reads what lies under it). Game thread only.
#include <cstdint>
#include <vector>

#include "Slate/Geometry.h"
#include "Slate/SlateBrush.h"

class FSlateTextLayout;
struct FBlurCache;

enum class ESlateDrawOp : uint8_t { Brush, Text, FillRect, FillCircle, PushClip, PopClip, PushOpacity, PopOpacity, Blur };

struct FSlateDrawCommand {
  ESlateDrawOp Op = ESlateDrawOp::Brush;
  FSlateRect Rect;       // the brush's, fill's, clip's or blur's area; a circle's box
  double Scale = 1;      // brush and text scale
  FVector2D At;          // where a text's top-left lies
  FLinearColor Color;    // tint, text or fill colour
  FLinearColor Foreground;
  FVector4 Radii;        // a blur's corners
  float Amount = 0;      // opacity, or blur strength
  FSlateBrush Brush;
  uint64_t Revision = 0;  // the brush texture's revision, or the text layout's serial number
  const FSlateTextLayout* Layout = nullptr;
  FBlurCache* Blur = nullptr;
  FSlateRect Bounds;      // the pixels it may touch, within the clip in force
  // Draws the same pixels given the same pixels under it.
  bool SameAs(const FSlateDrawCommand& Other) const;
};

// How a blur reads what lies under it this frame.
enum class EBlurBackdrop : uint8_t {
  Sample,         // all of its area again
  Kept,           // not at all: nothing under it changed, it draws what it kept
  SampleDamaged,  // only where calls under it changed (its kept sampling holds elsewhere)
};

// Which pixels a frame paints again, against the frame before.
struct FSlateDamage {
  std::vector<int32_t> Boxes;  // x, y, width, height, four ints each; none when nothing changed
  bool bWhole = false;         // the whole image
  // Above 0: the frame only adds calls after all of the last frame's; the image holds what the
  // calls before this one paint, and only the calls from here on are painted, over it.
  size_t PaintFrom = 0;
  // How each blur reads its backdrop, one a call: a blur with nothing changed
  // under it draws what it kept over only the damage that calls above it bring.
  std::vector<EBlurBackdrop> Backdrops;
  bool Any() const { return !Boxes.empty() || PaintFrom > 0; }
};

class FSlateDrawList {
 public:
  std::vector<FSlateDrawCommand> Commands;
  int32_t Width = 0, Height = 0;  // of the image it was painted into
  bool bPainted = false;          // the image holds what the list draws

  // What Current can paint differently from this list: the pixels of the calls that differ,
  // matched call by call (or, when Current has more or fewer, from both ends), the whole image
  // when they cannot be matched.
  FSlateDamage DamageFrom(const FSlateDrawList& Current) const;
};
