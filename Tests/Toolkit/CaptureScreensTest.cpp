// The capture card and the shots panel: what they show from their arguments, how their setters
// and attributes change them without a rebuild, and the events their buttons raise.
#include <vector>

#include "SlateTestSupport.h"
#include "Screens/LumivaleCaptureCard.h"
#include "Screens/LumivaleShotsPanel.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/SlateBrush.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/ProgressBar.h"
#include "Slate/Widgets/TextBlock.h"

namespace {

// Counts images by their painted size, which lets a test tell a preview or a row's thumbnail from
// the icons around it without reaching into the widgets.
class CaptureScreens : public FStyledSlateTest {
 protected:
  // Images painted at that size, in window pixels.
  size_t ImagesOfSize(float Width, float Height, const FSlateBrush* Brush = nullptr) const {
    size_t Count = 0;
    for (const auto& Image : Painted<SImage>()) {
      const FSlateRect R = RectOf(*Image);
      // Half a pixel of slack absorbs fractional layout. With a brush given, the image must hold
      // that very pointer, as an equal copy would not count; without one, any image of the size
      // counts.
      if (std::abs(R.Right - R.Left - Width) < 0.5 && std::abs(R.Bottom - R.Top - Height) < 0.5 &&
          (!Brush || Image->GetImage() == Brush))
        ++Count;
    }
    return Count;
  }
  // A 2 by 2 texture at 4 bytes a pixel, hence 16 bytes, all 200. The tests look for it by its
  // address, so they keep the returned pointer for as long as they compare.
  static std::shared_ptr<FSlateBrush> Picture() {
    auto Brush = std::make_shared<FSlateBrush>();
    Brush->Texture = std::make_shared<FSlateTexture>();
    Brush->Texture->Width = Brush->Texture->Height = 2;
    Brush->Texture->Pixels.assign(16, 200);
    Brush->ImageSize = {2, 2};
    return Brush;
  }
};

TEST_F(CaptureScreens, TheCardShowsThePreviewOnlyWhenThereIsOneAndTheKindOfCapture) {
  App().SetWindowSize(1280, 800);
  const auto Brush = Picture();
  Show(AtCorner(SNew(SLumivaleCaptureCard).Preview(Brush).IsVideo(true)));
  EXPECT_EQ(ImagesOfSize(424, 238, Brush.get()), 1u);
  EXPECT_TRUE(Text(LocalText("captureSavedVideo")));
  // The first card has to go before the second is shown, or its video text would still be found
  // and the last check would fail.
  App().GetGameViewport().RemoveAllViewportWidgets();

  Show(AtCorner(SNew(SLumivaleCaptureCard)));
  // No brush is passed, so this rules out an empty frame or placeholder of the preview's size as
  // well as a picture.
  EXPECT_EQ(ImagesOfSize(424, 238), 0u);
  EXPECT_TRUE(Text(LocalText("captureSavedPicture")));
  EXPECT_FALSE(Text(LocalText("captureSavedVideo")));
}

TEST_F(CaptureScreens, TheStatusShowsTheBarOnlyWithAProgress) {
  App().SetWindowSize(1280, 800);
  auto Card = SNew(SLumivaleCaptureCard);
  Show(AtCorner(Card));
  EXPECT_TRUE(Painted<SProgressBar>().empty());
  Card->SetStatus("Uploading 50 %", {0.5f, true});
  Frame();
  ASSERT_EQ(Painted<SProgressBar>().size(), 1u);
  EXPECT_EQ(Painted<SProgressBar>()[0]->GetPercent(), std::optional<float>(0.5f));
  const FSlateRect Bar = RectOf(*Painted<SProgressBar>()[0]);
  EXPECT_NEAR(Bar.Bottom - Bar.Top, 6.0, 0.01);
  EXPECT_TRUE(Text("Uploading 50 %"));
  // The flag beside the fraction decides whether there is a bar: 0.5 with true showed one, while
  // 1.0 with false takes it away, and the text stays in both cases.
  Card->SetStatus("Done uploading", {1.0f, false});
  Frame();
  EXPECT_TRUE(Painted<SProgressBar>().empty());
  EXPECT_EQ(Card->GetStatus(), "Done uploading");
}

TEST_F(CaptureScreens, TheShareButtonWaitsForItsAttributeAndTheButtonsReport) {
  App().SetWindowSize(1280, 800);
  std::vector<std::string> Events;
  auto Card = SNew(SLumivaleCaptureCard)
                  .OnCopyShareLink([&] { Events.push_back("share"); })
                  .OnShowInFolder([&] { Events.push_back("folder"); })
                  .OnDone([&] { Events.push_back("done"); });
  Show(AtCorner(Card));
  // The card was built without a share attribute, so the button starts disabled, and the click
  // below must raise no event.
  EXPECT_FALSE(Card->GetShareButton()->IsEnabled());
  Click(CentreOf(*Text(LocalText("menuCopyShareLink"))));
  EXPECT_TRUE(Events.empty());

  bool bCanShare = true;
  Card->SetCanShare(TAttribute<bool>::Create([&] { return bCanShare; }));
  EXPECT_TRUE(Card->GetShareButton()->IsEnabled());
  // No frame runs between this change and the check, so the button has to ask the attribute when
  // queried rather than keep a value from the last paint.
  bCanShare = false;
  EXPECT_FALSE(Card->GetShareButton()->IsEnabled());
  bCanShare = true;
  Frame(1.0f);  // past the double-click time of the refused click
  for (const char* Key : {"menuCopyShareLink", "captureShowInFolder", "captureDone"}) {
    Click(CentreOf(*Text(LocalText(Key))));
    Frame(1.0f);
  }
  // The order matches the order of the clicks, and one entry for each shows that the refused click
  // was not delivered late.
  EXPECT_EQ(Events, (std::vector<std::string>{"share", "folder", "done"}));
}

TEST_F(CaptureScreens, ShotRowsShowTheirPictureOrThePlaceholderAndReportTheirIndex) {
  App().SetWindowSize(800, 800);
  const auto Brush = Picture();
  std::vector<int32_t> Chosen;
  Show(AtCorner(SNew(SLumivaleShotsPanel)
                    .Shots({{"Front", Brush}, {"Side", nullptr}})
                    .OnShot([&](int32_t Index) { Chosen.push_back(Index); })));
  EXPECT_EQ(ImagesOfSize(112, 63, Brush.get()), 1u);
  // Each row has the placeholder below; only the first has a picture over it.
  EXPECT_EQ(ImagesOfSize(112, 63), 3u);
  Click(CentreOf(*Text("Side")));
  Frame();
  Click(CentreOf(*Text("Front")));
  // The second row is clicked first, so 1 before 0 proves that the row's index is reported and not
  // a running count of clicks.
  EXPECT_EQ(Chosen, (std::vector<int32_t>{1, 0}));
}

TEST_F(CaptureScreens, ThePlayButtonFollowsTheTourAndAnEmptyListKeepsTheButtons) {
  App().SetWindowSize(800, 800);
  bool bPlaying = false;
  int Plays = 0, Records = 0;
  // No shots are passed, so there are no rows and no images of thumbnail size, yet the title and
  // both buttons must still be there.
  Show(AtCorner(SNew(SLumivaleShotsPanel)
                    .IsPlaying(TAttribute<bool>::Create([&] { return bPlaying; }))
                    .OnPlay([&] { ++Plays; })
                    .OnRecord([&] { ++Records; })));
  EXPECT_TRUE(Text(LocalText("menuShots")));
  EXPECT_EQ(ImagesOfSize(112, 63), 0u);
  Click(CentreOf(*Text(LocalText("shotsPlay"))));
  Frame();
  Click(CentreOf(*Text(LocalText("shotsRecord"))));
  EXPECT_EQ(Plays, 1);
  EXPECT_EQ(Records, 1);
  // Only the variable changes; the frame after it repaints the button with its other label.
  // Switching back below shows that the label follows the attribute both ways.
  bPlaying = true;
  Frame();
  EXPECT_TRUE(Text(LocalText("barStop")));
  EXPECT_FALSE(Text(LocalText("shotsPlay")));
  bPlaying = false;
  Frame();
  EXPECT_TRUE(Text(LocalText("shotsPlay")));
}

}  // namespace
