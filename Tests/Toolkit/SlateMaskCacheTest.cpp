// Shapes and texts drawn from kept coverage masks look as cairo draws them, and a change of
// text, colour, size or place paints the new one, never what was kept. A frame paints again
// only where something changed, and what it shows is what painting everything would show.
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Slate/SlateDrawList.h"
#include "Slate/SlateDrawer.h"
#include "Slate/SlateImage.h"
#include "Slate/SlateMaskCache.h"
#include "Slate/SlateStyleSet.h"
#include "Slate/SlateStyles.h"
#include "Slate/Widgets/BackgroundBlur.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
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
  // One frame after the change shows something new, and what painting everything shows.
  void ExpectNewFrameAsPaintedWhole(const std::function<void()>& Change) {
    const std::vector<uint8_t> Before = Snapshot();
    Change();
    Frame();
    EXPECT_NE(Snapshot(), Before);
    EXPECT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);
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

TEST_F(SlateMaskCache, AFramePaintsAgainOnlyWhereSomethingChanged) {
  App().SetWindowSize(300, 140);
  // Two blurred cards over a ground, with a spot of colour partly under the second card and a
  // text on the first.
  FSlateBrush Ground = MakeRoundedBoxBrush(FLinearColor{0.05f, 0.05f, 0.06f, 1}, 0);
  FSlateBrush Spot = MakeRoundedBoxBrush(FLinearColor::White(), 0);
  FSlateBrush Card = MakeRoundedBoxBrush(FLinearColor{0.1f, 0.1f, 0.12f, 0.7f}, 10, FLinearColor{1, 1, 1, 0.5f}, 1);
  FLinearColor SpotColour{0.9f, 0.5f, 0.1f, 1}, GroundTint = FLinearColor::White(), VeilColour{0, 0, 0, 0.1f};
  FSlateBrush Veil;
  Veil.DrawAs = ESlateBrushDrawType::Box;
  std::string Label = "Panel";
  auto MakeCard = [&](float Left, std::shared_ptr<SWidget> Content) {
    return SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(Left, 20, 0, 0))
        [SNew(SBox).WidthOverride(110.f).HeightOverride(90.f)
             [SNew(SBackgroundBlur).BlurStrength(10.0f).CornerRadius({10, 10, 10, 10}).Padding(FMargin(0))
                  [SNew(SBorder).BorderImage(&Card).Padding(FMargin(10))[Content]]]];
  };
  // A veil over all of it, on top.
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SImage).Image(&Ground).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(GroundTint); }))] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(200, 40, 0, 0))
           [SNew(SBox).WidthOverride(60.f).HeightOverride(40.f)
                [SNew(SImage).Image(&Spot).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(SpotColour); }))]] +
       SOverlay::Slot()[MakeCard(20, SNew(STextBlock).Text(TAttribute<std::string>::Create([&] { return Label; })))] +
       SOverlay::Slot()[MakeCard(160, Leaf(1, 1))] +
       SOverlay::Slot()[SNew(SImage).Image(&Veil).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(VeilColour); }))]);
  const auto BlurWidgets = Painted<SBackgroundBlur>();
  ASSERT_EQ(BlurWidgets.size(), 2u);
  ASSERT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);

  struct FCase {
    std::string What;
    std::function<void()> Change;
    bool bPainted;        // the image changed (and its revision with it)
    uint64_t Blurs[2];    // each card's blurs worked out in all, after the frame
  };
  const FCase Cases[] = {
      {"nothing changed", [] {}, false, {1, 1}},
      {"the text on the first card", [&] { Label = "Another panel"; }, true, {1, 1}},
      {"the spot under the second card", [&] { SpotColour = FLinearColor{0.1f, 0.6f, 0.9f, 1}; }, true, {1, 2}},
      {"nothing changed again", [] {}, false, {1, 2}},
      // Every pixel painted again; the blurs draw what they kept, nothing under them changed.
      {"the veil over all of the window", [&] { VeilColour = FLinearColor{0.3f, 0, 0.1f, 0.2f}; }, true, {1, 2}},
      {"the ground under everything", [&] { GroundTint = FLinearColor{0.5f, 1, 0.7f, 1}; }, true, {2, 3}},
      // Painted where nobody sees it (icons, fonts and masks made ahead): the window is left as
      // it was.
      {"another card painted unseen", [&] { App().PaintUnseen(MakeCard(20, SNew(STextBlock).Text(std::string("Unseen")))); }, false, {2, 3}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const uint64_t Revision = App().GetImage().GetRevision();
    const std::vector<uint8_t> Before = Snapshot();
    Case.Change();
    Frame();
    EXPECT_EQ(App().GetImage().GetRevision() != Revision, Case.bPainted);
    EXPECT_EQ(Snapshot() != Before, Case.bPainted);
    EXPECT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);
    for (int I = 0; I < 2; ++I) EXPECT_EQ(BlurWidgets[static_cast<size_t>(I)]->GetBlursComputed(), Case.Blurs[I]) << "card " << I;
  }
}

TEST_F(SlateMaskCache, ChangesOverABlurredScrimLeaveItsBlurAndChangesUnderItReachTheCardAbove) {
  // Sides that are no multiples of the blur's scale.
  App().SetWindowSize(302, 163);
  // A modal card as the loading card stands: a blurred scrim over the whole window, over a
  // ground with a spot just beside where the card lies and one in a far corner, and a blurred
  // card on top with a text and a dot that moves (as a throbber turns).
  FSlateBrush Ground = MakeRoundedBoxBrush(FLinearColor{0.05f, 0.05f, 0.06f, 1}, 0);
  FSlateBrush Spot = MakeRoundedBoxBrush(FLinearColor::White(), 0);
  FSlateBrush Scrim = MakeRoundedBoxBrush(FLinearColor{0.02f, 0.02f, 0.03f, 0.3f}, 0);
  FSlateBrush Card = MakeRoundedBoxBrush(FLinearColor{0.1f, 0.1f, 0.12f, 0.3f}, 10, FLinearColor{1, 1, 1, 0.5f}, 1);
  FLinearColor SpotColour{1, 1, 1, 1}, CornerColour{1, 1, 1, 1};
  std::string Label = "Reading";
  float DotAt = 4.5f;
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SImage).Image(&Ground)] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(50, 60, 0, 0))
           [SNew(SBox).WidthOverride(22.f).HeightOverride(30.f)
                [SNew(SImage).Image(&Spot).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(SpotColour); }))]] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(3, 2, 0, 0))
           [SNew(SBox).WidthOverride(13.f).HeightOverride(9.f)
                [SNew(SImage).Image(&Spot).ColorAndOpacity(TAttribute<FSlateColor>::Create([&] { return FSlateColor(CornerColour); }))]] +
       SOverlay::Slot()[SNew(SBackgroundBlur).BlurStrength(14.0f).Padding(FMargin(0))[SNew(SImage).Image(&Scrim)]] +
       SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Center)
           [SNew(SBox).WidthOverride(140.f).HeightOverride(90.f)
                [SNew(SBackgroundBlur).BlurStrength(10.0f).CornerRadius({10, 10, 10, 10}).Padding(FMargin(0))
                     [SNew(SBorder).BorderImage(&Card).Padding(FMargin(10))
                          [SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(TAttribute<std::string>::Create([&] { return Label; }))] +
                           SVerticalBox::Slot().AutoHeight().Padding(TAttribute<FMargin>::Create([&] { return FMargin(DotAt, 8, 0, 0); }))
                               [SNew(SBox).HAlign(HAlign_Left)[SNew(SBox).WidthOverride(7.f).HeightOverride(7.f)[SNew(SImage).Image(&Spot)]]]]]]]);
  const auto BlurWidgets = Painted<SBackgroundBlur>();
  ASSERT_EQ(BlurWidgets.size(), 2u);  // the scrim, then the card
  ASSERT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);

  struct FCase {
    std::string What;
    std::function<void()> Change;
    uint64_t Blurs[2];  // the scrim's and the card's blurs worked out in all, after the frame
  };
  const FCase Cases[] = {
      {"the dot on the card moves", [&] { DotAt = 30.25f; }, {1, 1}},
      {"the text on the card", [&] { Label = "Placing the model: 40 %"; }, {1, 1}},
      // Sampled again only around the spot, as sampling all of it gives: the frame painting
      // everything finds nothing new to blur.
      {"the spot in the corner, far from the card", [&] { CornerColour = FLinearColor{0.2f, 0.9f, 0.3f, 1}; }, {2, 1}},
      {"the spot under the scrim, beside the card", [&] { SpotColour = FLinearColor{0, 0, 0, 1}; }, {3, 2}},
      {"the dot moves again", [&] { DotAt = 60.f; }, {3, 2}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    ExpectNewFrameAsPaintedWhole(Case.Change);
    for (int I = 0; I < 2; ++I) EXPECT_EQ(BlurWidgets[static_cast<size_t>(I)]->GetBlursComputed(), Case.Blurs[I]) << "blur " << I;
  }
}

TEST_F(SlateMaskCache, CallsThatComeOrGoPaintAsDrawingEverythingDoes) {
  App().SetWindowSize(300, 160);
  // A blurred card over a ground; a badge that comes and goes under the card, a line that comes
  // and goes on it, and a layer with a blurred scrim and its own card shown over all of it.
  FSlateBrush Ground = MakeRoundedBoxBrush(FLinearColor{0.05f, 0.05f, 0.06f, 1}, 0);
  FSlateBrush Spot = MakeRoundedBoxBrush(FLinearColor{0.9f, 0.6f, 0.2f, 1}, 3);
  FSlateBrush Scrim = MakeRoundedBoxBrush(FLinearColor{0.02f, 0.02f, 0.03f, 0.3f}, 0);
  FSlateBrush Card = MakeRoundedBoxBrush(FLinearColor{0.1f, 0.1f, 0.12f, 0.3f}, 10, FLinearColor{1, 1, 1, 0.5f}, 1);
  bool bBadge = false, bLine = false;
  auto Shown = [](const bool& bFlag) { return TAttribute<EVisibility>::Create([&bFlag] { return bFlag ? EVisibility::Visible : EVisibility::Collapsed; }); };
  auto MakeCard = [&](std::shared_ptr<SWidget> Content) {
    return SNew(SBox).WidthOverride(140.f).HeightOverride(90.f)
        [SNew(SBackgroundBlur).BlurStrength(10.0f).CornerRadius({10, 10, 10, 10}).Padding(FMargin(0))
             [SNew(SBorder).BorderImage(&Card).Padding(FMargin(10))[std::move(Content)]]];
  };
  Frame();  // a window that draws nothing first
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SImage).Image(&Ground)] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(30, 40, 0, 0))
           [SNew(SBox).WidthOverride(40.f).HeightOverride(30.f).Visibility(Shown(bBadge))[SNew(SImage).Image(&Spot)]] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(20, 20, 0, 0))
           [MakeCard(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text("Panel")] +
                     SVerticalBox::Slot().AutoHeight()[SNew(SBox).Visibility(Shown(bLine))[SNew(STextBlock).Text("Another line")]] +
                     SVerticalBox::Slot().AutoHeight()[SNew(SBox).WidthOverride(30.f).HeightOverride(8.f)[SNew(SImage).Image(&Spot)]])]);
  auto Layer = SNew(SOverlay) + SOverlay::Slot()[SNew(SBackgroundBlur).BlurStrength(14.0f).Padding(FMargin(0))[SNew(SImage).Image(&Scrim)]] +
               SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Center)[MakeCard(SNew(STextBlock).Text("Opening"))];
  ASSERT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);

  struct FCase {
    std::string What;
    std::function<void()> Change;
  };
  const FCase Cases[] = {
      {"a line comes on the card", [&] { bLine = true; }},
      {"a badge comes under the card", [&] { bBadge = true; }},
      {"a layer is shown over everything", [&] { App().GetGameViewport().AddViewportWidgetContent(Layer, 10); }},
      {"the badge goes, under the layer", [&] { bBadge = false; }},
      {"the line goes, under the layer", [&] { bLine = false; }},
      {"the layer is closed", [&] { App().GetGameViewport().RemoveViewportWidgetContent(Layer); }},
      {"the layer is shown again", [&] { App().GetGameViewport().AddViewportWidgetContent(Layer, 10); }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    ExpectNewFrameAsPaintedWhole(Case.Change);
  }
}

// A picture drawn scaled (a tile's) is scaled once and drawn from the copy kept with it: what
// cairo draws scaling it, made again exactly when its pixels, its size or its place within a
// pixel change, and not for a change over part of it.
TEST_F(SlateMaskCache, APictureDrawnScaledIsScaledAgainOnlyWhenItsPixelsSizeOrPlaceWithinAPixelChange) {
  App().SetWindowSize(320, 200);
  auto Picture = std::make_shared<FSlateTexture>();
  Picture->Width = 320, Picture->Height = 180;
  auto Repaint = [&] {
    Picture->Pixels.clear();
    for (int I = 0; I < 320 * 180; ++I)
      Picture->Pixels.insert(Picture->Pixels.end(), {uint8_t(I * 7 % 251), uint8_t(I / 320 * 3 + Picture->Revision * 40), uint8_t(I % 320 ^ I / 320), 255});
    ++Picture->Revision;
  };
  Repaint();
  FSlateBrush PictureBrush;
  PictureBrush.ImageSize = {320, 180};
  PictureBrush.Texture = Picture;
  FSlateBrush Spot = MakeRoundedBoxBrush(FLinearColor::White(), 3);
  float Width = 240, Left = 20.5f, Top = 12.25f;
  FLinearColor SpotColour{0.9f, 0.2f, 0.1f, 1};
  auto Placed = SNew(SBox).WidthOverride(TAttribute<std::optional<float>>::Create([&] { return std::optional<float>(Width); }))
                    .HeightOverride(TAttribute<std::optional<float>>::Create([&] { return std::optional<float>(Width * 9 / 16); }))[SNew(SImage).Image(&PictureBrush)];
  Show(SNew(SOverlay) +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(TAttribute<FMargin>::Create([&] { return FMargin(Left, Top, 0, 0); }))[Placed] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(60, 50, 0, 0))
           [SNew(SBox).WidthOverride(30.f).HeightOverride(20.f)[SNew(SBorder).BorderImage(&Spot).BorderBackgroundColor(
               TAttribute<FSlateColor>::Create([&] { return FSlateColor(SpotColour); }))]]);
  Frame();
  ASSERT_TRUE(Picture->Scaled) << "the scaled picture is kept";
  ASSERT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1) << "the kept scaled picture draws what cairo draws";

  struct FCase {
    std::string What;
    std::function<void()> Change;
    bool bScaledAgain;
  };
  const FCase Cases[] = {
      {"a spot over part of it changes", [&] { SpotColour = FLinearColor{0.1f, 0.8f, 0.3f, 1}; }, false},
      {"its pixels change", Repaint, true},
      {"drawn at another size", [&] { Width = 200; }, true},
      {"moved by a fraction of a pixel", [&] { Left = 20.75f; }, true},
      {"moved by whole pixels", [&] { Left = 23.75f, Top = 15.25f; }, false},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const std::vector<uint8_t> Before = Snapshot();
    const FSlateScaledPicture* Kept = Picture->Scaled.get();
    Case.Change();
    Frame();
    EXPECT_NE(Snapshot(), Before);
    EXPECT_EQ(Picture->Scaled.get() != Kept, Case.bScaledAgain);
    EXPECT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);
  }
}

TEST_F(SlateMaskCache, AWindowWidePictureAndFadedLayersPaintAsDrawingEverythingDoes) {
  App().SetWindowSize(160, 90);
  // A live picture over the whole window, partly see-through (premultiplied), changing every
  // frame; over it a half-faded card, and a layer faded out completely.
  auto Picture = std::make_shared<FSlateTexture>();
  Picture->Width = 160, Picture->Height = 90;
  Picture->Pixels.resize(size_t{160} * 90 * 4);
  auto Repaint = [&] {
    for (size_t I = 0; I < Picture->Pixels.size(); I += 4) {
      const uint8_t Alpha = static_cast<uint8_t>(I / 4 % 160 + Picture->Revision * 7);
      Picture->Pixels[I] = Picture->Pixels[I + 1] = static_cast<uint8_t>(Alpha / 2);
      Picture->Pixels[I + 2] = static_cast<uint8_t>(Alpha / 3);
      Picture->Pixels[I + 3] = Alpha;
    }
    ++Picture->Revision;
  };
  Repaint();
  FSlateBrush PictureBrush;
  PictureBrush.ImageSize = {160, 90};
  PictureBrush.Texture = Picture;
  FSlateBrush Card = MakeRoundedBoxBrush(FLinearColor{0.8f, 0.8f, 0.9f, 0.9f}, 8);
  auto Faded = SNew(SBorder).BorderImage(&Card).Padding(FMargin(8))[SNew(STextBlock).Text("Half")];
  Faded->SetRenderOpacity(0.5f);
  auto Gone = SNew(SBorder).BorderImage(&Card)[SNew(STextBlock).Text("Gone")];
  Gone->SetRenderOpacity(0.0f);
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SImage).Image(&PictureBrush)] +
       SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(20.5f, 10, 0, 0))[Faded] +
       SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom)[Gone]);
  for (int Frame = 0; Frame < 3; ++Frame) {
    SCOPED_TRACE(Frame);
    Repaint();
    FSlateTest::Frame();
    EXPECT_LE(LargestDifference(Snapshot(), PaintedWithoutMasks()), 1);
  }
}

TEST(SlateDrawListAlone, ARecordingLeftWithAnOpenGroupStillPaintsIt) {
  FSlateImage Image;
  Image.Resize(20, 20);
  FSlateDrawList Last;
  {
    FSlateDrawer Drawer(Image, nullptr, &Last);
    Drawer.PushOpacity(0.5f);
    Drawer.FillRect({0, 0, 10, 10}, FLinearColor::White());
    EXPECT_TRUE(Drawer.Finish());
  }
  uint8_t Pixel[4];
  Image.ReadPixel(5, 5, Pixel);
  EXPECT_NEAR(Pixel[3], 128, 1) << "painted at half opacity";
  Image.ReadPixel(15, 15, Pixel);
  EXPECT_EQ(Pixel[3], 0);
}

TEST(SlateMaskCacheAlone, KeepsAMaskWhileItIsDrawnAndLetsItGoAfter) {
  FSlateMaskCache Cache;
  int Rasterized = 0;
  auto Draw = [&](void*) { ++Rasterized; };
  FSlateMaskKey Key;
  Key.Shape = 7;
  Key.Values[0] = 0.25;
  double Now = 100;
  ASSERT_NE(Cache.Find(Key, 40, 20, Draw), nullptr);
  for (uint64_t Frame = 0; Frame < FSlateMaskCache::MaxIdleFrames * 2; ++Frame) {
    EXPECT_NE(Cache.Find(Key, 40, 20, Draw), nullptr);
    Cache.EndFrame(Now += 1.0 / 60);
  }
  EXPECT_EQ(Rasterized, 1) << "a mask drawn every frame is made once";
  FSlateMaskKey Other = Key;
  Other.Values[0] = 0.5;  // the same shape elsewhere within the pixel is another mask
  EXPECT_NE(Cache.Find(Other, 40, 20, Draw), nullptr);
  EXPECT_EQ(Rasterized, 2);
  // Unused for many quick frames (a screen made ahead, shown a moment later): kept.
  for (uint64_t Frame = 0; Frame <= FSlateMaskCache::MaxIdleFrames * 3; ++Frame) Cache.EndFrame(Now += 0.001);
  EXPECT_EQ(Cache.GetCount(), 2u);
  // Unused for as many frames and the seconds as well: let go.
  Cache.EndFrame(Now += FSlateMaskCache::MaxIdleSeconds + 0.1);
  EXPECT_EQ(Cache.GetCount(), 0u);
  EXPECT_EQ(Cache.GetBytes(), 0u);
  EXPECT_EQ(Cache.Find(Key, 0, 20, Draw), nullptr) << "an empty mask is never made";
}

// Icons made ahead in idle frames: within the budget, every never-drawn one drawn at its own
// size, and one already drawn at another size is left as it is (drawing it again at the brush's
// size would undo the raster its own paint keeps).
TEST(SlateStyleSetAlone, PreparesNeverDrawnVectorsWithinTheBudgetAndLeavesDrawnOnesAlone) {
  const std::string Svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' fill='white'/></svg>";
  FSlateStyleSet Set("Test");
  FSlateBrush Brush;
  Brush.ImageSize = {16, 16};
  std::vector<std::shared_ptr<FSlateVectorImage>> Vectors;
  for (const char* Name : {"a", "b", "c"}) {
    Brush.Vector = FSlateVectorImage::FromData(Svg);
    Vectors.push_back(Brush.Vector);
    Set.Set(Name, Brush);
  }
  void* DrawnLarger = Vectors[2]->GetRaster(40, 40);
  ASSERT_NE(DrawnLarger, nullptr);
  // Held, so that a raster made again could not come back at the same address.
  cairo_surface_reference(static_cast<cairo_surface_t*>(DrawnLarger));
  EXPECT_FALSE(Set.PrepareVectors(-1.0));
  EXPECT_FALSE(Vectors[0]->IsPrepared());
  EXPECT_TRUE(Set.PrepareVectors(1.0));
  EXPECT_TRUE(Vectors[0]->IsPrepared() && Vectors[1]->IsPrepared());
  EXPECT_NE(Vectors[0]->GetRaster(16, 16), nullptr);
  EXPECT_EQ(Vectors[2]->GetRaster(40, 40), DrawnLarger);
  cairo_surface_destroy(static_cast<cairo_surface_t*>(DrawnLarger));
}

// An icon whose brush size cannot be drawn is read once and then counts as prepared: nothing is
// left for the frames ahead (a pass with no time at all finds nothing to do), while it still
// draws nothing at that size and draws at a size that can be drawn. A document that does not
// read stays what it is: prepared with nothing to draw.
TEST(SlateStyleSetAlone, AnIconThatCannotBeDrawnAtItsSizeIsPreparedOnceReadAndAnUnreadableOneStaysUnread) {
  const std::string Svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' fill='white'/></svg>";
  const struct {
    FVector2D Size;
    const char* Document;
  } Cases[] = {{{0, 0}, Svg.c_str()}, {{9000, 16}, Svg.c_str()}, {{16, -3}, Svg.c_str()}, {{16, 16}, "<svg"}};
  FSlateStyleSet Set("Test");
  std::vector<std::shared_ptr<FSlateVectorImage>> Vectors;
  for (const auto& Case : Cases) {
    FSlateBrush Brush;
    Brush.ImageSize = Case.Size;
    Brush.Vector = FSlateVectorImage::FromData(Case.Document);
    Vectors.push_back(Brush.Vector);
    Set.Set("icon" + std::to_string(Vectors.size()), Brush);
  }
  EXPECT_TRUE(Set.PrepareVectors(1.0));
  EXPECT_TRUE(Set.PrepareVectors(-1.0)) << "nothing is left to prepare";
  for (std::size_t I = 0; I < Vectors.size(); ++I) {
    const auto& Case = Cases[I];
    const bool bReads = Case.Document == Svg.c_str();
    EXPECT_TRUE(Vectors[I]->IsPrepared()) << I;
    EXPECT_EQ(Vectors[I]->GetHandle() != nullptr, bReads) << I;
    EXPECT_EQ(Vectors[I]->GetRaster(int32_t(Case.Size.X), int32_t(Case.Size.Y)), nullptr) << I;
    EXPECT_EQ(Vectors[I]->GetRaster(24, 24) != nullptr, bReads) << I;
  }
}
