#include "Slate/SlateDrawList.h"

#include <algorithm>
#include <cmath>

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

std::vector<int32_t> FSlateDrawList::DamageFrom(const FSlateDrawList& Current, std::vector<uint8_t>* HeldBackdrops) const {
  const std::vector<int32_t> Whole{0, 0, Current.Width, Current.Height};
  if (HeldBackdrops) HeldBackdrops->assign(Current.Commands.size(), 0);
  if (!bPainted || Width != Current.Width || Height != Current.Height || Commands.size() != Current.Commands.size()) return Whole;
  // Each damaged box with the place in the list of the call that damages it: what a blur reads
  // changed only where a call before it damaged its area.
  std::vector<std::pair<size_t, FPixelBox>> Damage;
  bool bWhole = false;
  for (size_t I = 0; I < Commands.size(); ++I) {
    const FSlateDrawCommand& Was = Commands[I];
    const FSlateDrawCommand& Is = Current.Commands[I];
    if (Is.SameAs(Was)) continue;
    // A clip or an opacity group that moved or changed reaches everything inside it.
    if (Was.Op != Is.Op || Structural(Is.Op)) return Whole;
    for (const FSlateRect& R : {Was.Bounds, Is.Bounds})
      if (const FPixelBox B = PixelsOf(R, Width, Height); !B.Empty()) {
        bWhole = bWhole || (B.X0 == 0 && B.Y0 == 0 && B.X1 == Width && B.Y1 == Height);
        Damage.emplace_back(I, B);
      }
  }
  if (bWhole) return Whole;
  if (Damage.empty()) return {};
  // In drawing order: a blur with damage under it samples all of its area again, so all of it
  // is painted again, which is damage under every blur after it. A blur with nothing changed
  // under it is drawn from what it kept, over only the damaged pixels (calls above it damage
  // those, not what it reads); one without a cache, or changed itself, keeps nothing and
  // samples all of its area once any of it is reached.
  // Damage only grows, so a blur once not held stays so; the passes end when nothing grows.
  std::vector<uint8_t> Added(Current.Commands.size(), 0);
  for (bool bGrew = true; bGrew;) {
    bGrew = false;
    for (size_t I = 0; I < Current.Commands.size(); ++I) {
      const FSlateDrawCommand& Blur = Current.Commands[I];
      if (Blur.Op != ESlateDrawOp::Blur || Added[I]) continue;
      const FPixelBox Area = PixelsOf(Blur.Bounds, Width, Height);
      bool bUnder = false, bReached = false;
      for (const auto& [At, Box] : Damage)
        if (Box.Meets(Area)) {
          bReached = true;
          bUnder = bUnder || At < I;
        }
      const bool bHeld = !bUnder && Blur.Blur && Blur.SameAs(Commands[I]);
      if (HeldBackdrops) (*HeldBackdrops)[I] = bHeld;
      if (bReached && !bHeld) {
        Damage.emplace_back(I, Area);
        Added[I] = 1;
        bGrew = true;
      }
    }
  }
  std::vector<int32_t> Boxes;
  for (const auto& [At, B] : Damage) Boxes.insert(Boxes.end(), {B.X0, B.Y0, B.X1 - B.X0, B.Y1 - B.Y0});
  return Boxes;
}
