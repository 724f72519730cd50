// The backdrop blur is worked out again exactly when what lies under it changed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Slate/SlateBrush.h"
#include "Slate/SlateDrawList.h"
#include "Slate/SlateDrawer.h"
#include "Slate/SlateImage.h"
#include "Slate/Widgets/BackgroundBlur.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "SlateTestSupport.h"

namespace {
class BackgroundBlur : public FSlateTest {};

std::vector<uint8_t> Snapshot(const FSlateImage& Image) {
  const uint8_t* P = Image.GetPixels();
  return {P, P + static_cast<size_t>(Image.GetStride()) * Image.GetHeight()};
}

// How many pixels of two snapshots of one size differ.
int DifferingPixels(const std::vector<uint8_t>& Is, const std::vector<uint8_t>& Should) {
  int Count = 0;
  for (size_t I = 0; I < Is.size(); I += 4) Count += std::memcmp(&Is[I], &Should[I], 4) != 0;
  return Count;
}
}  // namespace

TEST_F(BackgroundBlur, BlursAgainOnlyWhenWhatLiesUnderItChanges) {
  App().SetWindowSize(200, 100);
  // A picture filling the window, the blurred card over its left half.
  auto Texture = std::make_shared<FSlateTexture>();
  Texture->Width = 200, Texture->Height = 100;
  for (int I = 0; I < 200 * 100; ++I) Texture->Pixels.insert(Texture->Pixels.end(), {uint8_t(I % 200), uint8_t(I / 200), 90, 255});
  FSlateBrush Brush;
  Brush.ImageSize = {200, 100};
  Brush.Texture = Texture;
  float Strength = 10;
  std::shared_ptr<SBackgroundBlur> Blur = SNew(SBackgroundBlur).BlurStrength(TAttribute<float>::Create([&] { return Strength; }))[Leaf(1, 1)];
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SImage).Image(&Brush)] + SOverlay::Slot()[Area(100, 100, Blur)]);
  const std::vector<uint8_t> First = Snapshot(App().GetImage());

  // A spot of 4 x 4 pixels: as big as the smallest thing the blur can see.
  auto SetPixel = [&](int X, int Y) {
    for (int DY = 0; DY < 4; ++DY) std::memset(&Texture->Pixels[(static_cast<size_t>(Y + DY) * 200 + X) * 4], 255, 16);
    ++Texture->Revision;
  };
  struct Step {
    std::string What;
    std::function<void()> Change;
    uint64_t Blurs;  // in all, after the frame
  };
  const Step Steps[] = {
      {"a frame with nothing changed", [] {}, 1},
      {"a spot beside the card", [&] { SetPixel(150, 50); }, 1},
      {"a spot under the card", [&] { SetPixel(50, 50); }, 2},
      {"the same frame again", [] {}, 2},
      {"a stronger blur", [&] { Strength = 20; }, 3},
  };
  for (const Step& S : Steps) {
    S.Change();
    Frame();
    EXPECT_EQ(Blur->GetBlursComputed(), S.Blurs) << S.What;
    // What a kept blur draws is what working it out drew.
    if (S.What == "a frame with nothing changed") {
      EXPECT_EQ(Snapshot(App().GetImage()), First);
    }
  }
}

// A frame that repaints only damaged boxes draws a blur there clipped to them: each pixel must
// come out as drawing the blur whole gives it, to the bit, also where the sides are no
// multiples of the blur's scale and the area starts within a pixel.
TEST(BackgroundBlurAlone, ABlurDrawnInsideClippedBoxesGivesThePixelsOfTheBlurDrawnWhole) {
  constexpr int W = 302, H = 163;
  auto Texture = std::make_shared<FSlateTexture>();
  Texture->Width = W, Texture->Height = H;
  for (int I = 0; I < W * H; ++I)
    Texture->Pixels.insert(Texture->Pixels.end(), {uint8_t(I * 7 % 251), uint8_t(I / W * 3), uint8_t(I % W ^ I / W), 255});
  // And a see-through ground (a live view under the interface) with a few small spots: where the
  // blur reads nothing but clear pixels it is clear, and right beside that it is not.
  auto Spots = std::make_shared<FSlateTexture>();
  Spots->Width = W, Spots->Height = H;
  Spots->Pixels.assign(static_cast<size_t>(W) * H * 4, 0);
  for (const auto& [SX, SY] : {std::pair{3, 4}, {70, 40}, {133, 97}, {201, 20}, {298, 159}, {150, 150}})
    for (int Y = SY; Y < std::min(SY + 3, H); ++Y)
      for (int X = SX; X < std::min(SX + 3, W); ++X) std::memset(&Spots->Pixels[(static_cast<size_t>(Y) * W + X) * 4], 255, 4);
  FSlateBrush Ground;
  Ground.ImageSize = {W, H};
  struct FCase {
    std::string What;
    FSlateRect Rect;
    float Strength;
    FVector4 Radii;
  };
  const FCase Cases[] = {
      {"a window-wide scrim", {0, 0, W, H}, 14, {}},
      {"a rounded card within a pixel", {81.25, 36.5, 221.75, 126.5}, 10, {10, 10, 10, 10}},
      {"a light blur", {20, 10, 170, 150}, 6, {4, 4, 4, 4}},
  };
  const FSlateRect Boxes[] = {{0, 0, 40, 30}, {37, 52, 141, 97}, {150, 20, 302, 40}, {260, 120, 302, 163}, {90, 120, 95, 163}};
  for (const FCase& Case : Cases) {
    for (const auto& Picture : {Texture, Spots}) {
      SCOPED_TRACE(Case.What + (Picture == Spots ? ", over spots on a clear ground" : ""));
      Ground.Texture = Picture;
      auto Paint = [&](FSlateImage& Image, const FSlateRect* Clip) {
        Image.Resize(W, H);
        FBlurCache Cache;
        FSlateDrawer Drawer(Image);
        Drawer.DrawBrushRect(Ground, {0, 0, W, H}, 1.0, FLinearColor::White(), FLinearColor::White());
        if (Clip) Drawer.PushClip(*Clip);
        ASSERT_TRUE(Drawer.BlurRegion(Case.Rect, Case.Strength, Case.Radii, &Cache));
        if (Clip) Drawer.PopClip();
      };
      FSlateImage Whole;
      Paint(Whole, nullptr);
      for (const FSlateRect& Box : Boxes) {
        FSlateImage Part;
        Paint(Part, &Box);
        int Differing = 0;
        for (int Y = static_cast<int>(Box.Top); Y < static_cast<int>(Box.Bottom); ++Y)
          Differing += std::memcmp(Whole.GetPixels() + Y * Whole.GetStride() + static_cast<int>(Box.Left) * 4,
                                   Part.GetPixels() + Y * Part.GetStride() + static_cast<int>(Box.Left) * 4,
                                   static_cast<size_t>(Box.Right - Box.Left) * 4) != 0;
        EXPECT_EQ(Differing, 0) << "rows differ in box at " << Box.Left << ", " << Box.Top;
      }
    }
  }
}

// A blur partly clipped away (a card half scrolled out of its list) still reads what lies under
// the hidden part: a change there alters the blur's visible side, and the frames after it must
// not draw the blur it kept from before.
TEST(BackgroundBlurAlone, AChangeUnderTheClippedAwayPartOfABlurRepaintsWhatItShows) {
  constexpr int W = 200, H = 120;
  const FSlateRect Spot{100, 40, 112, 70}, Shown{0, 0, 96, H}, Card{50, 20, 170, 100}, Mark{60, 30, 66, 36};
  FLinearColor SpotColour{1, 1, 1, 1}, MarkColour{0, 0, 0, 1};
  auto Paint = [&](FSlateDrawer& Drawer, FBlurCache& Cache) {
    Drawer.FillRect({0, 0, W, H}, FLinearColor{0.1f, 0.1f, 0.1f, 1});
    Drawer.FillRect(Spot, SpotColour);
    Drawer.PushClip(Shown);
    ASSERT_TRUE(Drawer.BlurRegion(Card, 14, {}, &Cache));
    Drawer.FillRect(Mark, MarkColour);
    Drawer.PopClip();
  };
  FSlateImage Image;
  Image.Resize(W, H);
  FSlateDrawList Last;
  FBlurCache Cache;
  auto Frame = [&] {
    FSlateDrawer Drawer(Image, nullptr, &Last);
    Paint(Drawer, Cache);
    Drawer.Finish();
  };
  auto PaintedWhole = [&] {
    FSlateImage Whole;
    Whole.Resize(W, H);
    FBlurCache Fresh;
    {
      FSlateDrawer Drawer(Whole);
      Paint(Drawer, Fresh);
    }
    return Snapshot(Whole);
  };
  auto Differing = [&] {
    return DifferingPixels(Snapshot(Image), PaintedWhole());
  };
  Frame();
  ASSERT_EQ(Differing(), 0);
  struct FCase {
    std::string What;
    std::function<void()> Change;
  };
  const FCase Cases[] = {
      {"the spot under the hidden part turns dark", [&] { SpotColour = {0, 0, 0, 1}; }},
      {"a mark on the shown part changes", [&] { MarkColour = {0.8f, 0.2f, 0.2f, 1}; }},
      {"the spot turns light again", [&] { SpotColour = {1, 1, 0.5f, 1}; }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Case.Change();
    Frame();
    EXPECT_EQ(Differing(), 0) << "pixels differ";
  }
}

// A change under part of a blur works the blur out again only as far as the change reaches in
// it: the window must come out as the blur worked out whole gives it, to the bit, wherever the
// change lies (in the middle, and at the edges and corners, where the picture's edge pixels
// stand in for what lies beyond), and for a change too large to be worth it in part.
TEST(BackgroundBlurAlone, AChangeUnderPartOfABlurGivesThePixelsOfTheBlurWorkedOutWhole) {
  constexpr int W = 302, H = 163;
  auto Ground = std::make_shared<FSlateTexture>();
  Ground->Width = W, Ground->Height = H;
  for (int I = 0; I < W * H; ++I) Ground->Pixels.insert(Ground->Pixels.end(), {uint8_t(I * 7 % 251), uint8_t(I / W * 3), uint8_t(I % W ^ I / W), 255});
  FSlateBrush GroundBrush;
  GroundBrush.ImageSize = {W, H};
  GroundBrush.Texture = Ground;
  FSlateRect Spot{140, 70, 152, 79};
  FLinearColor SpotColour{1, 1, 1, 1};
  // A window-wide scrim as the loading card's, and a light rounded card's blur over part of it.
  auto Paint = [&](FSlateDrawer& Drawer, FBlurCache& Scrim, FBlurCache& Card) {
    Drawer.DrawBrushRect(GroundBrush, {0, 0, W, H}, 1.0, FLinearColor::White(), FLinearColor::White());
    Drawer.FillRect(Spot, SpotColour);
    ASSERT_TRUE(Drawer.BlurRegion({0, 0, W, H}, 14, {}, &Scrim));
    Drawer.FillRect({0, 0, W, H}, FLinearColor{0.02f, 0.02f, 0.03f, 0.3f});
    ASSERT_TRUE(Drawer.BlurRegion({20.5, 10, 170, 150}, 6, {4, 4, 4, 4}, &Card));
  };
  FSlateImage Image;
  Image.Resize(W, H);
  FSlateDrawList Last;
  FBlurCache Scrim, Card;
  auto Frame = [&] {
    FSlateDrawer Drawer(Image, nullptr, &Last);
    Paint(Drawer, Scrim, Card);
    Drawer.Finish();
  };
  auto Differing = [&] {
    FSlateImage Whole;
    Whole.Resize(W, H);
    FBlurCache FreshScrim, FreshCard;
    {
      FSlateDrawer Drawer(Whole);
      Paint(Drawer, FreshScrim, FreshCard);
    }
    return DifferingPixels(Snapshot(Image), Snapshot(Whole));
  };
  Frame();
  ASSERT_EQ(Differing(), 0);
  struct FCase {
    std::string What;
    FSlateRect Spot;
    FLinearColor Colour;
  };
  const FCase Cases[] = {
      {"dark in the middle", {140, 70, 152, 79}, {0, 0, 0, 1}},
      {"in the top-left corner", {0, 0, 9, 7}, {0.9f, 0.1f, 0.1f, 1}},
      {"at the right edge, under the card's side", {290, 60, 302, 73}, {0.1f, 0.9f, 0.1f, 1}},
      {"in the bottom-right corner", {293, 155, 302, 163}, {1, 1, 1, 1}},
      {"along the bottom edge", {30, 158, 200, 163}, {0.2f, 0.2f, 0.9f, 1}},
      {"over most of the window", {10, 8, 290, 150}, {0.5f, 0.5f, 0.1f, 1}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const uint64_t Before = Scrim.Computed;
    Spot = Case.Spot, SpotColour = Case.Colour;
    Frame();
    EXPECT_GT(Scrim.Computed, Before) << "the scrim is worked out again";
    EXPECT_EQ(Differing(), 0) << "pixels differ";
  }
}
