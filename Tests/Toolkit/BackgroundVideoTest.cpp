// The sign-in movie: it plays while seen and the frame rate is full, and pauses otherwise; run
// with the real engine loop, frame-rate resting and the committed movie file.
#include <memory>

#include "SlateTestSupport.h"
#include "Loop/EngineLoop.h"
#include "Loop/InputEvent.h"
#include "Media/MediaPlayer.h"
#include "Toolkit/LumivaleBackgroundVideo.h"
#include "Toolkit/LumivaleStyle.h"
#include "Viewing/LumivaleRest.h"

namespace {
class BackgroundVideo : public FSlateTest {
 protected:
  void SetUp() override {
    FSlateTest::SetUp();
    FLumivaleStyle::Initialize();
    Loop = std::make_unique<FEngineLoop>();
    Loop->SetDrawHook([](float Delta) { FSlateApplication::Get().Tick(Delta); });
    Rest = std::make_unique<FLumivaleRest>();
  }
  void TearDown() override {
    Rest.reset();
    Loop.reset();
    FSlateTest::TearDown();
    FLumivaleStyle::Shutdown();
  }
  void Run(double Seconds) {
    for (double T = 0; T < Seconds; T += 1.0 / 30) Loop->Tick(1.0f / 30);
  }
  void Send(EInputEventKind Kind) {
    FInputEvent E;
    E.Kind = Kind;
    Loop->InjectEvent(E);
  }
  std::unique_ptr<FEngineLoop> Loop;
  std::unique_ptr<FLumivaleRest> Rest;
};

TEST_F(BackgroundVideo, PlaysWhileSeenAndPausesWhenTheScreenGoes) {
  FLumivaleBackgroundVideo Video("SignIn.mp4");
  ASSERT_TRUE(Video.GetPlayer()->IsReady());
  auto Widget = Video.MakeWidget();
  Show(Widget);
  Run(0.5);
  EXPECT_TRUE(Video.IsPlayRequested());
  EXPECT_TRUE(Video.GetPlayer()->IsPlaying());
  EXPECT_EQ(Video.GetBrush()->ImageSize, FVector2D(640, 360));  // the movie's proportions, once ready
  const uint64_t Decoded = Video.GetPlayer()->GetFramesDecoded();
  EXPECT_GT(Decoded, 5u);

  App().GetGameViewport().RemoveViewportWidgetContent(Widget);
  Run(0.6);
  EXPECT_FALSE(Video.IsPlayRequested());
  EXPECT_FALSE(Video.GetPlayer()->IsPlaying());
  const uint64_t Paused = Video.GetPlayer()->GetFramesDecoded();
  Run(1.0);
  EXPECT_EQ(Video.GetPlayer()->GetFramesDecoded(), Paused);  // no decoding while nobody looks

  // A rebuilt screen asks for a second widget; both stamp the same clock and one movie plays.
  auto Again = Video.MakeWidget();
  Show(Again);
  Run(0.2);
  EXPECT_TRUE(Video.GetPlayer()->IsPlaying());
  EXPECT_NEAR(Video.GetLastPaint(), App().GetCurrentTime(), 1e-9);
}

TEST_F(BackgroundVideo, PausesWhileTheWindowIsBehindAndLoops) {
  FLumivaleBackgroundVideo Video("SignIn.mp4");
  Show(Video.MakeWidget());
  Run(0.2);
  ASSERT_TRUE(Video.IsPlayRequested());
  Send(EInputEventKind::FocusLost);
  Run(0.2);
  EXPECT_FALSE(Video.IsPlayRequested());  // still painted, but the frame rate rests
  Send(EInputEventKind::FocusGained);
  Run(0.2);
  EXPECT_TRUE(Video.IsPlayRequested());
  Run(7.0);  // past the end of the 6-second movie
  EXPECT_TRUE(Video.GetPlayer()->IsPlaying());
  EXPECT_LT(Video.GetPlayer()->GetTime(), 6.0);
}

TEST_F(BackgroundVideo, TheMovieCoversTheAreaWithoutLetterboxing) {
  FLumivaleBackgroundVideo Video("SignIn.mp4");
  Show(Video.MakeWidget());
  Run(0.2);
  // A 16:9 movie in an 800 by 600 window: full height, cropped on the sides, dimmed.
  uint8_t Corner[4], Centre[4];
  App().GetImage().ReadPixel(0, 0, Corner);
  App().GetImage().ReadPixel(400, 300, Centre);
  EXPECT_EQ(Corner[3], 255);
  EXPECT_EQ(Centre[3], 255);
}

TEST_F(BackgroundVideo, AMissingMovieShowsNothingAndSaysNothing) {
  FLumivaleBackgroundVideo Video("Missing.mp4");
  EXPECT_FALSE(Video.GetPlayer()->IsReady());
  Show(Video.MakeWidget());
  Run(0.3);
  EXPECT_FALSE(Video.IsPlayRequested());
  uint8_t Centre[4];
  App().GetImage().ReadPixel(400, 300, Centre);
  EXPECT_EQ(Centre[3], 0);  // no dim over nothing: the screen behind shows through
}
}  // namespace
