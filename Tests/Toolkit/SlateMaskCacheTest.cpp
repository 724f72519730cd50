// Shapes and texts drawn from kept coverage masks look as cairo draws them, and a change of
// text, colour, size or place paints the new one, never what was kept.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Slate/SlateDrawer.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateMaskCache.h"
#include "Slate/SlateStyles.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/TextBlock.h"
#include "SlateTestSupport.h"

namespace {
class SlateMaskCache : public FSlateTest {
 protected:
  std::vector<uint8_t> Snapshot() const {
    const FSlateImage& Image = App().GetImage();
    const uint8_t* P = Image.GetPixels();
    return {P, P + static_cast<size_t>(Image.GetStride()) * Image.GetHeight()};
  }
  // The window as a drawer with nothing kept paints the same tree.
  std::vector<uint8_t> PaintedWithoutMasks() const {
    FSlateImage Image;
    Image.Resize(App().GetWindowSize().X, App().GetWindowSize().Y);
    {
      FSlateDrawer Drawer(Image);
      const auto Root = App().GetGameViewport().GetWindowRoot();
      Root->SlatePrepass(1.0);
      Root->Paint(FPaintArgs(), FGeometry::MakeRoot(App().GetWindowSize()), Drawer, FWidgetStyle(), true);
    }
    const uint8_t* P = Image.GetPixels();
    return {P, P + static_cast<size_t>(Image.GetStride()) * Image.GetHeight()};
  }
  static int LargestDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    int Largest = A.size() == B.size() ? 0 : 256;
    for (size_t I = 0; I < std::min(A.size(), B.size()); ++I) Largest = std::max(Largest, std::abs(A[I] - B[I]));
    return Largest;
  }
};

// What can change between two frames of one tree.
struct FLook {
  std::string Text = "Keep shown";
  FLinearColor TextColour = FLinearColor::White();
  FLinearColor BoxColour{0.2f, 0.4f, 0.9f, 0.8f};
  float BoxWidth = 180.5f;
  float Indent = 10.25f;
};
}  // namespace

TEST_F(SlateMaskCache, AChangedTextColourSizeOrPlacePaintsTheNewOne) {
  App().SetWindowSize(320, 160);
  FLook Look;
  FSlateBrush Box = MakeRoundedBoxBrush(FLinearColor::White(), 9, FLinearColor{1, 1, 1, 0.6f}, 1.5f);
  FSlateBrush Pill = MakeHalfHeightBrush(FLinearColor{0.9f, 0.3f, 0.2f, 1});
  auto Text = SNew(STextBlock).Text(TAttribute<std::string>::Create([&] { return Look.Text; }))
                  .ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(Look.TextColour); }));
  // A rounded box with its outline and a text, and a pill, all at fractions of a pixel.
  auto Card = SNew(SBox).WidthOverride(TAttribute<std::optional<float>>::Create([&] { return std::optional<float>(Look.BoxWidth); }))
                  .HeightOverride(60.f)[SNew(SBorder).BorderImage(&Box)
                                            .BorderBackgroundColor(TAttribute<FSlateColor>::Create([&] { return FSlateColor(Look.BoxColour); }))
                                            .Padding(FMargin(12, 10))[Text]];
  Show(SNew(SVerticalBox) +
       SVerticalBox::Slot().AutoHeight().Padding(TAttribute<FMargin>::Create([&] { return FMargin(Look.Indent, 8.5f, 0, 0); }))
           [SNew(SBox).HAlign(HAlign_Left)[Card]] +
       SVerticalBox::Slot().AutoHeight().Padding(20.5f, 10, 0, 0)
           [SNew(SBox).HAlign(HAlign_Left)[SNew(SBox).WidthOverride(90.f).HeightOverride(28.5f)[SNew(SImage).Image(&Pill)]]]);
  Frame();
  ASSERT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1) << "kept masks draw what cairo draws";

  struct FCase {
    std::string What;
    std::function<void()> Change;
  };
  const FCase Cases[] = {
      {"another text", [&] { Look.Text = "Keep hidden"; }},
      {"another text colour", [&] { Look.TextColour = FLinearColor{0.9f, 0.2f, 0.1f, 1}; }},
      {"another box colour", [&] { Look.BoxColour = FLinearColor{0.9f, 0.8f, 0.1f, 0.5f}; }},
      {"a wider box", [&] { Look.BoxWidth = 230.f; }},
      {"moved by a fraction of a pixel", [&] { Look.Indent = 10.75f; }},
      {"moved by whole pixels", [&] { Look.Indent = 31.75f; }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const std::vector<uint8_t> Before = Snapshot();
    Case.Change();
    Frame();
    const std::vector<uint8_t> After = Snapshot();
    EXPECT_NE(After, Before);
    EXPECT_LE(LargestDifference(After, PaintedWithoutMasks()), 1);
  }
}

TEST(SlateMaskCacheAlone, KeepsAMaskWhileItIsDrawnAndLetsItGoAfter) {
  FSlateMaskCache Cache;
  int Rasterized = 0;
  auto Draw = [&](void*) { ++Rasterized; };
  FSlateMaskKey Key;
  Key.Shape = 7;
  Key.Values[0] = 0.25;
  ASSERT_NE(Cache.Find(Key, 40, 20, Draw), nullptr);
  for (uint64_t Frame = 0; Frame < FSlateMaskCache::MaxIdleFrames * 2; ++Frame) {
    EXPECT_NE(Cache.Find(Key, 40, 20, Draw), nullptr);
    Cache.EndFrame();
  }
  EXPECT_EQ(Rasterized, 1) << "a mask drawn every frame is made once";
  FSlateMaskKey Other = Key;
  Other.Values[0] = 0.5;  // the same shape elsewhere within the pixel is another mask
  EXPECT_NE(Cache.Find(Other, 40, 20, Draw), nullptr);
  EXPECT_EQ(Rasterized, 2);
  for (uint64_t Frame = 0; Frame <= FSlateMaskCache::MaxIdleFrames; ++Frame) Cache.EndFrame();
  EXPECT_EQ(Cache.GetCount(), 0u);
  EXPECT_EQ(Cache.GetBytes(), 0u);
  EXPECT_EQ(Cache.Find(Key, 0, 20, Draw), nullptr) << "an empty mask is never made";
}
