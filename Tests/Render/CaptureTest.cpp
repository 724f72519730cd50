#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Loop/Ticker.h"
#include "Render/SceneViewport.h"
#include "RenderScene.h"
#include "RenderTestSupport.h"
#include "Scene/Texture2D.h"
#include "Viewing/LumivaleCapture.h"

using namespace RenderTest;

namespace {

// The recording's clock in these tests: only the frames move it, however slow the machine is.
double TestClockSeconds = 100.0;
double TestClock() { return TestClockSeconds; }

// A headless game viewport over a small sunlit world, as the application has it.
struct FHeadlessGame {
  std::shared_ptr<UWorld> World = NewObject<UWorld>(nullptr);
  std::unique_ptr<FSceneViewport> Viewport;
  FHeadlessGame() {
    FGameThreadTasks::MarkCurrentThreadAsGameThread();
    SpawnMesh(*World, MakeBoxData({-2000, -2000, -10}, {2000, 2000, 0}), MakeColourMaterial({0.35f, 0.35f, 0.35f, 1}));
    SpawnMesh(*World, MakeBoxData({-100, -100, 0}, {100, 100, 200}), MakeColourMaterial({0.7f, 0.12f, 0.1f, 1}));
    SpawnSun(*World, FRotator(-40, 0, 0));
    ERenderContextError Error = ERenderContextError::None;
    Viewport = FSceneViewport::Create(FRenderContext::CreateHeadless(Error), {320, 180});
    if (!Viewport) return;
    Viewport->SetWorld(World.get());
    Viewport->SetViewSource([](FSceneView& View) {
      View.ViewLocation = {150, -1000, 420};
      View.ViewRotation = FRotator(-20, 90, 0);
      return true;
    });
  }
  // One frame of the engine loop: ticker, game-thread tasks, draw.
  void Frame(float DeltaSeconds) {
    TestClockSeconds += DeltaSeconds;
    FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
    FGameThreadTasks::ProcessUntilIdle();
    Viewport->Draw(DeltaSeconds);
  }
};

struct FResult {
  bool bCalled = false, bOk = false;
  std::shared_ptr<UTexture2D> Texture;
  FLumivaleCaptureCompletion Completion() {
    return [this](bool bInOk, std::shared_ptr<UTexture2D> InTexture) {
      bCalled = true;
      bOk = bInOk;
      Texture = std::move(InTexture);
    };
  }
};

std::shared_ptr<FLumivaleLogoStamp> WhiteLogo() {
  auto Stamp = std::make_shared<FLumivaleLogoStamp>();
  Stamp->Width = 400;
  Stamp->Height = 100;
  Stamp->Pixels.assign(400 * 100, FColor(250, 250, 250, 255));
  Stamp->Look.LogoUrl = "https://example.invalid/logo.png";
  Stamp->Look.WidthShare = 0.2f;
  Stamp->Look.HeightShare = 0.1f;
  Stamp->Look.MarginShare = 0.02f;
  Stamp->Look.Opacity = 1.0f;
  Stamp->Look.PlateOpacity = 0.5f;
  Stamp->Look.PlatePaddingShare = 0.18f;
  Stamp->Look.bValid = true;
  return Stamp;
}

TEST(CaptureTest, APictureIsAStampedPngWithAThumbnail) {
  FHeadlessGame Game;
  ASSERT_TRUE(Game.Viewport);
  FTemporaryFolder Folder;
  FLumivaleCapture Capture(&TestClock);
  Capture.SetLogoStamp(WhiteLogo());
  FResult First, Second;
  const std::string Path = Folder / "Pictures/KORVIX Lumivale/House.png";
  Capture.TakePicture(Path, First.Completion());
  Capture.TakePicture(Folder / "other.png", Second.Completion());  // one at a time
  EXPECT_TRUE(Second.bCalled);
  EXPECT_FALSE(Second.bOk);
  EXPECT_FALSE(First.bCalled);

  Game.Frame(1 / 30.0f);
  ASSERT_TRUE(PumpUntil([&] { return First.bCalled; }, 60));
  EXPECT_TRUE(First.bOk);
  ASSERT_TRUE(First.Texture);
  EXPECT_EQ(First.Texture->GetSizeX(), 480);
  EXPECT_EQ(First.Texture->GetSizeY(), 270);

  const FPngRead Picture = ReadPng(Path);
  ASSERT_TRUE(Picture.bOk);
  EXPECT_EQ(Picture.Width, 3840);
  EXPECT_EQ(Picture.Height, 2160);
  // The logo (plate 838 x 262 at 2925, 1821; logo 768 x 192 at 2960, 1856) in the bottom-right.
  auto At = [&](int X, int Y) { return Picture.Pixels[static_cast<size_t>(Y) * 3840 + X]; };
  EXPECT_EQ(At(2960 + 384, 1856 + 96), FColor(250, 250, 250, 255));
  EXPECT_EQ(At(2960 + 5, 1856 + 5), FColor(250, 250, 250, 255));
  EXPECT_NE(At(2950, 1856 + 96), FColor(250, 250, 250, 255));  // the plate beside the logo

  // A later picture works, and gets the next file.
  FResult Third;
  Capture.TakePicture(Folder / "third.png", Third.Completion());
  Game.Frame(1 / 30.0f);
  ASSERT_TRUE(PumpUntil([&] { return Third.bCalled; }, 60));
  EXPECT_TRUE(Third.bOk);
}

TEST(CaptureTest, AScreenshotThatNeverArrivesFailsThePictureAfterTheTimeOut) {
  FHeadlessGame Game;
  ASSERT_TRUE(Game.Viewport);
  FTemporaryFolder Folder;
  FLumivaleCapture Capture(&TestClock);
  Game.Viewport->SetViewSource([](FSceneView&) { return false; });  // nothing to look at: no screenshot
  FResult First;
  Capture.TakePicture(Folder / "never.png", First.Completion());
  for (int Frame = 0; Frame < 9 && !First.bCalled; ++Frame) Game.Frame(1.0f);
  EXPECT_FALSE(First.bCalled);
  for (int Frame = 0; Frame < 3 && !First.bCalled; ++Frame) Game.Frame(1.0f);
  EXPECT_TRUE(First.bCalled);
  EXPECT_FALSE(First.bOk);
  EXPECT_FALSE(std::filesystem::exists(Folder / "never.png"));

  // Without a game viewport at all: at once.
  Game.Viewport.reset();
  FResult NoViewport;
  Capture.TakePicture(Folder / "none.png", NoViewport.Completion());
  EXPECT_TRUE(NoViewport.bCalled);
  EXPECT_FALSE(NoViewport.bOk);
}

TEST(CaptureTest, AFiveSecondRecordingIsHighProfileH264WithAPoster) {
  FHeadlessGame Game;
  ASSERT_TRUE(Game.Viewport);
  FTemporaryFolder Folder;
  FLumivaleCapture Capture(&TestClock);
  Capture.SetLogoStamp(WhiteLogo());
  const std::string Path = Folder / "Videos/KORVIX Lumivale/Tour.mp4";
  ASSERT_TRUE(Capture.StartRecording(Path));
  EXPECT_FALSE(Capture.StartRecording(Folder / "second.mp4"));
  // 60 rendered frames a second for five seconds: every second one is taken.
  for (int Frame = 0; Frame < 300; ++Frame) Game.Frame(1 / 60.0f);
  EXPECT_NEAR(Capture.GetRecordingSeconds(), 5.0, 0.05);
  FResult Stopped;
  Capture.StopRecording(Stopped.Completion());
  EXPECT_FALSE(Capture.IsRecording());
  // How quickly this finishes with frames queued is measured by the capture benchmarks.
  ASSERT_TRUE(PumpUntil([&] { return Stopped.bCalled; }, 60));
  EXPECT_TRUE(Stopped.bOk);
  ASSERT_TRUE(Stopped.Texture);
  EXPECT_EQ(Stopped.Texture->GetSizeX(), 480);

  auto Probe = ProbeVideo(Path);
  EXPECT_EQ(Probe["codec_name"], "h264");
  EXPECT_EQ(Probe["profile"], "High");
  EXPECT_EQ(Probe["width"], "1920");
  EXPECT_EQ(Probe["height"], "1080");
  EXPECT_EQ(Probe["r_frame_rate"], "30/1");
  // 150 frames taken (151 with the first one at the start); the test renders faster than real
  // time, so on a loaded machine the encoder may fall behind and drop some, each one counted.
  const int Frames = std::atoi(Probe["nb_read_frames"].c_str());
  EXPECT_NEAR(Frames + Capture.GetDroppedFrames(), 150, 1);
  EXPECT_GT(Frames, 0);

  FResult Idle;
  Capture.StopRecording(Idle.Completion());
  EXPECT_TRUE(Idle.bCalled);
  EXPECT_FALSE(Idle.bOk);
}

TEST(CaptureTest, StoppingBeforeAnyFrameFailsAndRemovesTheFile) {
  FHeadlessGame Game;
  ASSERT_TRUE(Game.Viewport);
  FTemporaryFolder Folder;
  FLumivaleCapture Capture(&TestClock);
  const std::string Path = Folder / "empty.mp4";
  ASSERT_TRUE(Capture.StartRecording(Path));
  FResult Stopped;
  Capture.StopRecording(Stopped.Completion());
  ASSERT_TRUE(PumpUntil([&] { return Stopped.bCalled; }, 30));
  EXPECT_FALSE(Stopped.bOk);
  EXPECT_FALSE(Stopped.Texture);
  EXPECT_FALSE(std::filesystem::exists(Path));
  // A folder where the file should go cannot be opened.
  std::filesystem::create_directories(Folder / "taken.mp4/inside");
  EXPECT_FALSE(Capture.StartRecording(Folder / "taken.mp4"));
}

}  // namespace
