#include "Slate/SlateDrawList.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "Slate/SlateDrawer.h"

namespace {
bool SameBrush(const FSlateBrush& A, const FSlateBrush& B) {
  return A.DrawAs == B.DrawAs && A.ImageSize == B.ImageSize && A.TintColor == B.TintColor && A.OutlineSettings == B.OutlineSettings &&
         A.Tiling == B.Tiling && A.Texture == B.Texture && A.Vector == B.Vector;
}

bool Structural(ESlateDrawOp Op) {
  return Op == ESlateDrawOp::PushClip || Op == ESlateDrawOp::PopClip || Op == ESlateDrawOp::PushOpacity || Op == ESlateDrawOp::PopOpacity;
}

struct FPixelBox {
  int32_t X0, Y0, X1, Y1;
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
  bool Meets(const FPixelBox& O) const { return X0 < O.X1 && O.X0 < X1 && Y0 < O.Y1 && O.Y0 < Y1; }
};

FPixelBox PixelsOf(const FSlateRect& R, int32_t Width, int32_t Height) {
  if (R.IsEmpty()) return {0, 0, 0, 0};
  auto Clamp = [](double V, int32_t Max) { return static_cast<int32_t>(std::clamp(V, 0.0, static_cast<double>(Max))); };
  return {Clamp(std::floor(R.Left), Width), Clamp(std::floor(R.Top), Height), Clamp(std::ceil(R.Right), Width), Clamp(std::ceil(R.Bottom), Height)};
}

// Whether the calls leave every clip and opacity group they open closed again; with bGroupsOnly,
// only opacity groups are looked at (a clip left open only narrows the calls after it, which
// their bounds already hold).
bool Balanced(std::span<const FSlateDrawCommand> Calls, bool bGroupsOnly) {
  int Depth = 0;
  for (const FSlateDrawCommand& C : Calls) {
    if (C.Op == ESlateDrawOp::PushOpacity || (!bGroupsOnly && C.Op == ESlateDrawOp::PushClip)) ++Depth;
    if (C.Op == ESlateDrawOp::PopOpacity || (!bGroupsOnly && C.Op == ESlateDrawOp::PopClip)) --Depth;
    if (Depth < 0) return false;
  }
  return Depth == 0;
}
}  // namespace

bool FSlateDrawCommand::SameAs(const FSlateDrawCommand& O) const {
  if (Op != O.Op || !(Bounds == O.Bounds) || !(Rect == O.Rect)) return false;
  switch (Op) {
    case ESlateDrawOp::Brush:
      return Scale == O.Scale && Color == O.Color && Foreground == O.Foreground && SameBrush(Brush, O.Brush) && Revision == O.Revision;
    case ESlateDrawOp::Text: return Layout == O.Layout && Revision == O.Revision && At == O.At && Scale == O.Scale && Color == O.Color;
    case ESlateDrawOp::FillRect:
    case ESlateDrawOp::FillCircle: return Color == O.Color;
    case ESlateDrawOp::PushOpacity: return Amount == O.Amount;
    case ESlateDrawOp::Blur: return Amount == O.Amount && Radii == O.Radii && Blur == O.Blur;
    default: return true;
  }
}

FSlateDamage FSlateDrawList::DamageFrom(const FSlateDrawList& Current) const {
  FSlateDamage Out;
  Out.Backdrops.assign(Current.Commands.size(), EBlurBackdrop::Sample);
  auto Whole = [&] {
    Out.Boxes = {0, 0, Current.Width, Current.Height};
    Out.bWhole = true;
    return Out;
  };
  if (!bPainted || Width != Current.Width || Height != Current.Height) return Whole();
  const size_t OldCount = Commands.size(), NewCount = Current.Commands.size();
  // Each damaged box with the place in the list of the first call drawn after what damages it:
  // what a blur reads changed only where something drawn before it damaged its area.
  std::vector<std::pair<size_t, FPixelBox>> Damage;
  bool bWhole = false;
  auto Add = [&](size_t After, const FSlateRect& R) {
    if (const FPixelBox B = PixelsOf(R, Width, Height); !B.Empty()) {
      bWhole = bWhole || (B.X0 == 0 && B.Y0 == 0 && B.X1 == Width && B.Y1 == Height);
      Damage.emplace_back(After, B);
    }
  };
  // Which call of the last frame each call stands for: the same place when there are as many;
  // otherwise the calls that match from the start and from the end, those between them gone or
  // new (a card shown or closed, a bar's sweep giving way to its fill).
  std::vector<size_t> Was(NewCount, OldCount);
  if (OldCount == NewCount) {
    for (size_t I = 0; I < NewCount; ++I) {
      const FSlateDrawCommand& Before = Commands[I];
      const FSlateDrawCommand& Is = Current.Commands[I];
      Was[I] = I;
      if (Is.SameAs(Before)) continue;
      // A clip or an opacity group that moved or changed reaches everything inside it.
      if (Before.Op != Is.Op || Structural(Is.Op)) return Whole();
      Add(I + 1, Before.Bounds);
      Add(I + 1, Is.Bounds);
    }
  } else {
    const size_t Shorter = std::min(OldCount, NewCount);
    size_t Front = 0, Back = 0;
    while (Front < Shorter && Current.Commands[Front].SameAs(Commands[Front])) ++Front;
    while (Back < Shorter - Front && Current.Commands[NewCount - 1 - Back].SameAs(Commands[OldCount - 1 - Back])) ++Back;
    const std::span<const FSlateDrawCommand> Gone(Commands.data() + Front, OldCount - Back - Front);
    const std::span<const FSlateDrawCommand> New(Current.Commands.data() + Front, NewCount - Back - Front);
    // An opacity group opened or closed on one side of what changed reaches calls that did not.
    if (!Balanced(Gone, true) || !Balanced(New, true)) return Whole();
    for (size_t I = 0; I < Front; ++I) Was[I] = I;
    for (size_t I = NewCount - Back; I < NewCount; ++I) Was[I] = I - NewCount + OldCount;
    // Only calls added after all of the last frame's, which left nothing open: what the image
    // holds is what the calls before them paint, so only the new ones are painted, over it.
    // (Over a frame that drew nothing they are damage like any other.)
    if (Front > 0 && Gone.empty() && Back == 0 && Balanced(Commands, false)) {
      Out.PaintFrom = Front;
      return Out;
    }
    // What is gone lay before the first call that stayed after it.
    for (const FSlateDrawCommand& C : Gone) Add(NewCount - Back, C.Bounds);
    for (size_t I = Front; I < NewCount - Back; ++I) Add(I + 1, Current.Commands[I].Bounds);
  }
  if (Damage.empty()) return Out;
  // In drawing order: a blur with damage under it samples again what lies under that damage,
  // and what it draws changes as far as its reach from there, which is damage under every blur
  // after it. A blur with nothing changed under it draws what it kept, over only the damaged
  // pixels (calls above it damage those, not what it reads). One without a cache, changed
  // itself, or too small to sample in part samples all of its area once any of it is reached.
  // Damage only grows; the passes end when it stops growing.
  const size_t Count = Current.Commands.size();
  std::vector<size_t> Looked(Count, 0);  // how many of the damaged boxes each blur has looked at
  std::vector<uint8_t> AllOfIt(Count, 0), Under(Count, 0);
  for (bool bGrew = true; bGrew;) {
    bGrew = false;
    for (size_t I = 0; I < Count; ++I) {
      const FSlateDrawCommand& Blur = Current.Commands[I];
      if (Blur.Op != ESlateDrawOp::Blur || AllOfIt[I]) continue;
      // It reads all of its rectangle, also where a clip hides it; it shows only its bounds.
      const FPixelBox Area = PixelsOf(Blur.Rect, Width, Height);
      const FPixelBox Shown = PixelsOf(Blur.Bounds, Width, Height);
      const FBlurShape Shape = BlurShapeOf(Area.X1 - Area.X0, Area.Y1 - Area.Y0, Blur.Amount);
      const bool bKeeps = Blur.Blur && Was[I] < OldCount && Blur.SameAs(Commands[Was[I]]);
      bool bReached = false;
      std::vector<FPixelBox> Spread;  // what changed under it, grown by its reach
      for (size_t D = Looked[I]; D < Damage.size(); ++D) {
        const auto& [After, Box] = Damage[D];
        if (!Box.Meets(Area)) continue;
        bReached = true;
        if (After > I) continue;
        Under[I] = 1;
        const int32_t R = Shape.Reach;
        Spread.push_back({std::max(Box.X0 - R, Area.X0), std::max(Box.Y0 - R, Area.Y0), std::min(Box.X1 + R, Area.X1), std::min(Box.Y1 + R, Area.Y1)});
      }
      Looked[I] = Damage.size();
      if (bKeeps && Shape.bSampledInPart) {
        Out.Backdrops[I] = Under[I] ? EBlurBackdrop::SampleDamaged : EBlurBackdrop::Kept;
        for (const FPixelBox& B : Spread) Damage.emplace_back(I + 1, B);
        bGrew = bGrew || !Spread.empty();
        continue;
      }
      Out.Backdrops[I] = bKeeps && !Under[I] ? EBlurBackdrop::Kept : EBlurBackdrop::Sample;
      if (bReached && (Under[I] || !bKeeps)) {
        if (!Shown.Empty()) Damage.emplace_back(I + 1, Shown);
        AllOfIt[I] = 1;
        bGrew = true;
      }
    }
  }
  // A change over all of the window is painted whole; the blurs under it still read what they
  // kept when nothing drawn before them changed.
  if (bWhole) return Whole();
  for (const auto& [After, B] : Damage) Out.Boxes.insert(Out.Boxes.end(), {B.X0, B.Y0, B.X1 - B.X0, B.Y1 - B.Y0});
  return Out;
}
