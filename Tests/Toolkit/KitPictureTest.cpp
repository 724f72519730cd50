// What the kit draws, checked on pixels: palette fills within 2 per channel, text and icons
// where they should be. One picture of a card with its buttons is also kept for the docs.
#include <cstdlib>
#include <filesystem>

#include "SlateTestSupport.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/Image.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleLength.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleStyle.h"
#include "Toolkit/LumivaleSwitch.h"

namespace {
class KitPicture : public FStyledSlateTest {
 protected:
  // Content over the opaque ground picture, so every pixel has a colour to read.
  static std::shared_ptr<SWidget> OnGround(std::shared_ptr<SWidget> Content) {
    return SNew(SOverlay) + SOverlay::Slot()[MakeGroundPicture()] + SOverlay::Slot()[std::move(Content)];
  }
  // The straight (not premultiplied) sRGB colour at a pixel, as R, G, B, A.
  static std::array<int, 4> Pixel(double X, double Y) {
    uint8_t P[4];
    App().GetImage().ReadPixel(static_cast<int32_t>(X), static_cast<int32_t>(Y), P);
    return {P[2], P[1], P[0], P[3]};
  }
  static ::testing::AssertionResult Near(const std::array<int, 4>& Got, int R, int G, int B, int Tolerance = 2) {
    if (std::abs(Got[0] - R) <= Tolerance && std::abs(Got[1] - G) <= Tolerance && std::abs(Got[2] - B) <= Tolerance && Got[3] == 255)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << Got[0] << "," << Got[1] << "," << Got[2] << "," << Got[3] << " expected " << R << ","
                                         << G << "," << B;
  }
  // Pixels within a rectangle that differ from a background colour by more than 40 in some channel.
  static int InkIn(const FSlateRect& R, const std::array<int, 4>& Background) {
    int Count = 0;
    for (int Y = static_cast<int>(R.Top); Y < static_cast<int>(R.Bottom); ++Y)
      for (int X = static_cast<int>(R.Left); X < static_cast<int>(R.Right); ++X) {
        const auto P = Pixel(X, Y);
        if (std::abs(P[0] - Background[0]) > 40 || std::abs(P[1] - Background[1]) > 40 || std::abs(P[2] - Background[2]) > 40) ++Count;
      }
    return Count;
  }
};

TEST_F(KitPicture, FlatBrushesDrawThePaletteColours) {
  struct FCase {
    const std::string* Brush;
    int R, G, B;
  };
  const FCase Cases[] = {{&LumivaleStyle::Ground, 0x09, 0x09, 0x0B}, {&LumivaleStyle::Bar, 0x18, 0x18, 0x1B},
                         {&LumivaleStyle::Placeholder, 0x27, 0x27, 0x2A}, {&LumivaleStyle::SwitchOn, 0x3B, 0x82, 0xF6},
                         {&LumivaleStyle::SwitchKnob, 0xFA, 0xFA, 0xFA}, {&LumivaleStyle::RecordingDot, 0xF8, 0x71, 0x71}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(*Case.Brush);
    Show(Area(60, 60, SNew(SImage).Image(FLumivaleStyle::Get().GetBrush(*Case.Brush))));
    EXPECT_TRUE(Near(Pixel(30, 30), Case.R, Case.G, Case.B));
    App().GetGameViewport().RemoveAllViewportWidgets();
  }
}

TEST_F(KitPicture, ButtonLabelsTakeTheButtonsForeground) {
  // The same text style is dark on a primary button, light on a ghost one, and faded when disabled.
  auto Primary = MakeButton(ELumivaleButtonKind::Primary, "Open", nullptr);
  auto Ghost = MakeButton(ELumivaleButtonKind::Ghost, "Open", nullptr);
  auto Disabled = MakeButton(ELumivaleButtonKind::Ghost, "Open", nullptr);
  Disabled->SetEnabled(false);
  Show(OnGround(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Primary] +
                         SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left).Padding(0, 10, 0, 0)[Ghost] +
                         SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left).Padding(0, 10, 0, 0)[Disabled])));
  auto Darkest = [](const FSlateRect& R, bool bDark) {
    std::array<int, 4> Best = Pixel(R.Left + 2, R.Top + 2);
    for (int Y = static_cast<int>(R.Top); Y < static_cast<int>(R.Bottom); ++Y)
      for (int X = static_cast<int>(R.Left); X < static_cast<int>(R.Right); ++X) {
        const auto P = Pixel(X, Y);
        if (bDark ? P[0] < Best[0] : P[0] > Best[0]) Best = P;
      }
    return Best;
  };
  // Inside glyph stems the text colour shows fully.
  EXPECT_TRUE(Near(Darkest(RectOf(*Primary->GetContent()), true), 0x18, 0x18, 0x1B, 24));
  EXPECT_TRUE(Near(Darkest(RectOf(*Ghost->GetContent()), false), 0xE0, 0xE0, 0xE0, 24));
  EXPECT_LT(Darkest(RectOf(*Disabled->GetContent()), false)[0], 0xC0);  // 0.6 of E0 over a dark ground
  EXPECT_TRUE(Near(Pixel(RectOf(*Primary).Left + 3, RectOf(*Primary).Top + 3), 0xFA, 0xFA, 0xFA));
}

TEST_F(KitPicture, TextAndIconsAreDrawnWhereTheyLie) {
  auto Label = MakeText(LumivaleStyle::TextBody, "Walk");
  auto Icon = MakeIcon("camera");
  auto Missing = MakeIcon("no-such-icon");
  Show(OnGround(AtCorner(SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[Label] +
                         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top).Padding(20, 0, 0, 0)[Icon] +
                         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top).Padding(20, 0, 0, 0)[Missing])));
  const auto Ground = Pixel(700, 500);
  EXPECT_GT(InkIn(RectOf(*Label), Ground), 20);
  EXPECT_TRUE(RectNear(FSlateRect(0, 0, 16, 16), {0, 0, RectOf(*Icon).Width(), RectOf(*Icon).Height()}));
  EXPECT_GT(InkIn(RectOf(*Icon), Ground), 10);
  EXPECT_EQ(RectOf(*Missing).Width(), 0);
  // Nothing is drawn between and after them.
  EXPECT_EQ(InkIn({RectOf(*Icon).Right + 1, 0, 400, 40}, Ground), 0);
}

TEST_F(KitPicture, ShapesOfRoundedBrushes) {
  auto Avatar = SNew(SImage).Image(FLumivaleStyle::Get().GetBrush(LumivaleStyle::Avatar));
  auto Pill = SNew(SImage).Image(FLumivaleStyle::Get().GetBrush(LumivaleStyle::Pill));
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SNew(SBox).WidthOverride(40.f).HeightOverride(40.f)[Avatar]] +
                SVerticalBox::Slot().AutoHeight().Padding(0, 10, 0, 0)[SNew(SBox).WidthOverride(200.f).HeightOverride(40.f)[Pill]]));
  // A circle in a square: the corner is empty, the edge midpoints are filled.
  EXPECT_EQ(Pixel(2, 2)[3], 0);
  EXPECT_TRUE(Near(Pixel(20, 1), 0x3F, 0x3F, 0x3F, 10));
  EXPECT_TRUE(Near(Pixel(20, 20), 0x3F, 0x3F, 0x46));
  // A pill keeps corners of 8: 4 units in from the corner along the edge is already filled.
  const FSlateRect P = RectOf(*Pill);
  EXPECT_EQ(Pixel(P.Left, P.Top)[3] < 200, true);
  EXPECT_GT(Pixel(P.Left + 12, P.Top + 6)[3], 200);
  EXPECT_GT(Pixel(P.Left + 30, P.Top + 1)[3], 200);
}

TEST_F(KitPicture, CardWithButtons) {
  auto Card = MakeCard(360, FMargin(24),
                       SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 6)[MakeText(LumivaleStyle::TextTitle, "Sign in")] +
                           SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)[MakeText(LumivaleStyle::TextMuted, "Your models are waiting.")] +
                           SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
                               [MakeRow("Keep me signed in", SNew(SLumivaleSwitch).IsOn(true))] +
                           SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)
                               [MakeRow("Units", SNew(SLumivaleChoice).Options({"mm", "cm", "m"}).Chosen(1))] +
                           SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)
                               [MakeButton(ELumivaleButtonKind::Primary, "Continue", nullptr, "arrow-right")] +
                           SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)[MakeButton(ELumivaleButtonKind::Ghost, "Use the browser", nullptr, "external-link")] +
                           SVerticalBox::Slot().AutoHeight()[MakeButton(ELumivaleButtonKind::Link, "Try the demos", nullptr)],
                       false);
  App().SetWindowSize(520, 440);
  Show(OnGround(SNew(SBox).HAlign(HAlign_Center).VAlign(VAlign_Center)[Card]));
  EXPECT_NEAR(RectOf(*Card).Width(), 360 + 2 * 24, 0.01);  // the width is the content's, inside the padding
  const char* Out = std::getenv("LUMIVALE_KIT_PICTURE");
  const std::string Path = Out ? Out : (std::filesystem::temp_directory_path() / "lumivale-kit-card.png").string();
  EXPECT_TRUE(App().GetImage().WritePng(Path));
}
}  // namespace
