// The backdrop blur is worked out again exactly when what lies under it changed.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Slate/SlateBrush.h"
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
