// The painted interface says it is opaque exactly when it is: an opaque fill of the whole window
// first, whatever is drawn over it (blurred rounded cards at the window's edges, faded layers,
// text), also on a frame that paints only what changed. Anything that may leave a pixel
// see-through under it says no.
#include <string>
#include <vector>

#include "Slate/SlateImage.h"
#include "Slate/SlateStyles.h"
#include "Slate/Widgets/BackgroundBlur.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/TextBlock.h"
#include "SlateTestSupport.h"
#include "Toolkit/LumivaleKit.h"

namespace {
class SlateOpacity : public FSlateTest {
 protected:
  static int SeeThroughPixels() {
    const FSlateImage& Image = App().GetImage();
    const uint8_t* P = Image.GetPixels();
    int Count = 0;
    for (int32_t Y = 0; Y < Image.GetHeight(); ++Y)
      for (int32_t X = 0; X < Image.GetWidth(); ++X) Count += P[static_cast<size_t>(Y) * Image.GetStride() + X * 4 + 3] != 255;
    return Count;
  }
};

struct FGroundCase {
  const char* Name;
  std::function<std::shared_ptr<SWidget>()> Ground;
  bool bOpaque;
};
}  // namespace

TEST_F(SlateOpacity, AnOpaqueFillFirstMakesItOpaqueWhateverIsDrawnOverIt) {
  App().SetWindowSize(203, 97);
  static const FSlateBrush Rounded = MakeRoundedBoxBrush({0.1f, 0.1f, 0.1f, 1}, 8);
  static const FSlateBrush Translucent = MakeRoundedBoxBrush({0.1f, 0.1f, 0.1f, 0.97f}, 0);
  static const FSlateBrush Card = MakeRoundedBoxBrush({0.9f, 0.9f, 1, 0.4f}, 10);
  static FSlateBrush Picture;
  auto Texture = std::make_shared<FSlateTexture>();
  Texture->Width = 4, Texture->Height = 4;
  Texture->Pixels.assign(4 * 4 * 4, 0);  // see-through all over
  Picture.Texture = Texture;
  Picture.ImageSize = {4, 4};
  const std::vector<FGroundCase> Cases = {
      {"the kit's ground picture", [] { return MakeGroundPicture(); }, true},
      {"a rounded ground", [] { return SNew(SImage).Image(&Rounded); }, false},
      {"a ground not quite opaque", [] { return SNew(SImage).Image(&Translucent); }, false},
      {"a ground a pixel short of the edge",
       [] { return SNew(SBox).Padding(FMargin(0, 0, 1, 0))[MakeGroundPicture()]; }, false},
      {"a faded ground",
       [] {
         auto Ground = MakeGroundPicture();
         Ground->SetRenderOpacity(0.99f);
         return Ground;
       },
       false},
      {"a picture, which may hold transparency", [] { return SNew(SImage).Image(&Picture); }, false},
  };
  for (const FGroundCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    App().GetGameViewport().RemoveAllViewportWidgets();
    std::string Label = "Models";
    auto Text = SNew(STextBlock).Text(TAttribute<std::string>::Create([&Label] { return Label; }));
    Text->SetRenderOpacity(0.5f);
    // Blurred rounded cards reaching the window's right and bottom edges, whose sizes do not
    // divide by the blur's sampling factor; a translucent card and faded text over them.
    auto Cards = SNew(SOverlay) +
                 SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom)[
                     SNew(SBox).WidthOverride(91.f).HeightOverride(45.f)[SNew(SBackgroundBlur).BlurStrength(20.f).CornerRadius({12, 12, 12, 12})[Leaf(1, 1)]]] +
                 SOverlay::Slot().HAlign(HAlign_Left).VAlign(VAlign_Top).Padding(FMargin(3.5f, 2.25f, 0, 0))[
                     SNew(SBox).WidthOverride(67.f).HeightOverride(33.f)[SNew(SBackgroundBlur).BlurStrength(6.f).CornerRadius({5, 5, 5, 5})[
                         SNew(SBorder).BorderImage(&Card)[Text]]]];
    Show(SNew(SOverlay) + SOverlay::Slot()[Case.Ground()] + SOverlay::Slot()[Cards]);
    EXPECT_EQ(App().GetImage().IsOpaque(), Case.bOpaque);
    if (Case.bOpaque) {
      EXPECT_EQ(SeeThroughPixels(), 0);
    } else {
      EXPECT_GT(SeeThroughPixels(), 0);
    }
    // A frame that paints only the changed text.
    Label = "Models, sorted";
    Frame();
    EXPECT_EQ(App().GetImage().IsOpaque(), Case.bOpaque);
    if (Case.bOpaque) {
      EXPECT_EQ(SeeThroughPixels(), 0);
    }
  }
  // Nothing under the cards any more: the view shows through.
  App().GetGameViewport().RemoveAllViewportWidgets();
  Show(SNew(SOverlay) + SOverlay::Slot()[SNew(SBorder).BorderImage(&Card)[SNew(STextBlock).Text("Hello")]]);
  EXPECT_FALSE(App().GetImage().IsOpaque());
}
