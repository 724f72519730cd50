// Pictures, videos and sharing from the interface, and the shots panel with its tour: the whole
// application over a headless view against the test platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AppHarness.h"
#include "Image/ImageDecoder.h"
#include "Platform/LumivalePlatform.h"
#include "Render/SceneCapture.h"
#include "Screens/LumivaleCaptureCard.h"
#include "Screens/LumivaleShotsPanel.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Clipboard.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCaptureFilePath.h"
#include "Viewing/LumivalePerson.h"

namespace {

constexpr int32_t PKey = 'p';
constexpr int32_t RKey = 'r';

// Signed out, Tile is the key of a demo's word (the string tables are read at the start). The
// window is wide enough for every tile of the list to be on screen. A video is made of the frames
// drawn, so recording journeys draw the world every frame. Journeys that draw pick the lamp, which
// stands on the plain ground (the quickest scene for a software renderer), or the cabin, the demo
// with the fewest plants near the eye.
void ToOpenModel(FAppHarness& App, bool bSignedIn, const std::string& Tile, bool bDrawWorldEachFrame = false) {
  App.UseHeadlessView(1280, 720);
  if (bDrawWorldEachFrame) App.DrawWorldEachFrame();
  App.ToModelList(bSignedIn);
  App.OpenFromList(bSignedIn ? Tile : LocalText(Tile));
  if (App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  App.Frame();
}

bool CardUp(const FAppHarness& App) {
  const auto& Card = App.Mode().GetCaptureCard();
  return Card && App.Mode().GetLayers()->HasPanel(Card);
}

std::vector<std::string> Steps(const FTestPlatform& Platform) {
  std::vector<std::string> Out;
  for (const FRecordedRequest& R : Platform.GetRequests())
    if (R.Path.rfind("/api/drive", 0) == 0 || R.Path.rfind("/api/resources", 0) == 0) Out.push_back(R.Method + " " + R.Path);
  return Out;
}

std::string Probe(const std::string& File) {
  const std::string Command = "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate "
                              "-of csv=p=0 '" + File + "' 2>&1";
  std::string Out;
  if (FILE* Pipe = popen(Command.c_str(), "r")) {
    char Buffer[256];
    while (fgets(Buffer, sizeof Buffer, Pipe)) Out += Buffer;
    pclose(Pipe);
  }
  while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
  return Out;
}

// The share of pixels in the box that are within 24 of the colour in each channel.
double ShareNear(const FDecodedImage& Image, int X0, int Y0, int X1, int Y1, const uint8_t Rgb[3]) {
  size_t Near = 0, All = 0;
  for (int Y = Y0; Y < Y1; ++Y)
    for (int X = X0; X < X1; ++X, ++All) {
      const uint8_t* P = &Image.Pixels[(static_cast<size_t>(Y) * Image.Width + X) * 4];  // BGRA
      if (std::abs(P[2] - Rgb[0]) < 24 && std::abs(P[1] - Rgb[1]) < 24 && std::abs(P[0] - Rgb[2]) < 24) ++Near;
    }
  return All ? double(Near) / double(All) : 0;
}

TEST(CaptureJourney, APictureWithTheLogoIsSharedByALinkOnTheClipboard) {
  FAppHarness App;
  App.Platform().SetExportsCarryLogo(true);
  ToOpenModel(App, true, "Reading lamp");
  ASSERT_TRUE(App.Until([&] { return !App.Platform().RequestsTo("GET", "/api/organizations/42/logo").empty(); }));
  App.Advance(0.5);  // the logo's answer arrives and is decoded

  App.PressKey(PKey);
  ASSERT_TRUE(App.Until([&] { return CardUp(App); }, 60)) << App.ShownTexts();
  const FLumivaleCaptureRecord& Record = App.Mode().GetCaptureRecord();
  EXPECT_FALSE(Record.bIsVideo);
  EXPECT_EQ(std::filesystem::path(Record.FilePath).parent_path().string(), GetCaptureFolder(false));
  EXPECT_NE(GetCaptureFolder(false).find("/KORVIX Lumivale"), std::string::npos);
  EXPECT_TRUE(App.IsShown(LocalText("captureSavedPicture")));
  EXPECT_TRUE(App.IsShown(LocalText("captureOnComputer")));

  std::ifstream In(Record.FilePath, std::ios::binary);
  const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  const FDecodedImage Picture = FImageDecoder::Decode(Bytes.data(), Bytes.size());
  ASSERT_EQ(Picture.Error, EImageError::None);
  EXPECT_EQ(Picture.Width, 3840);
  EXPECT_EQ(Picture.Height, 2160);
  // The organisation's checkered logo sits in the bottom-right corner in its own colours.
  const uint8_t Ink[3] = {20, 40, 90}, Paper[3] = {255, 255, 255};
  EXPECT_GT(ShareNear(Picture, 3300, 1900, 3700, 2060, Ink), 0.25);
  EXPECT_GT(ShareNear(Picture, 3300, 1900, 3700, 2060, Paper), 0.25);
  EXPECT_LT(ShareNear(Picture, 100, 100, 500, 300, Ink), 0.05);

  App.Platform().ClearRequests();
  App.ClickText(LocalText("menuCopyShareLink"));
  ASSERT_TRUE(App.Until([&] { return Record.Status == LocalText("shareLinkCopied"); })) << Record.Status;
  EXPECT_EQ(Steps(App.Platform()),
            (std::vector<std::string>{"GET /api/drive/uploads", "GET /api/drive/900", "POST /api/drive/900",
                                      "POST /api/drive/uploads", "PUT /api/drive/uploads/up 1+k",
                                      "POST /api/drive/uploads/up 1+k/finish",
                                      "POST /api/resources/" + std::to_string(Record.DriveFileId) + "/permissions"}));
  const std::string Name = std::filesystem::path(Record.FilePath).filename().string();
  EXPECT_EQ(FSlateClipboard::Paste(), App.Client().MakeShareLink(Record.DriveFileId, Name));
  EXPECT_NE(FSlateClipboard::Paste().find("/v/" + std::to_string(Record.DriveFileId) + "/"), std::string::npos);
  const auto Items = App.Platform().GetDriveItems();
  ASSERT_FALSE(Items.empty());
  EXPECT_EQ(Items.back().Name, Name);
  EXPECT_EQ(Items.back().Bytes.size(), Bytes.size());

  // Shared again: only the permission is asked for, and the same link is copied.
  FSlateClipboard::Copy("");
  App.Platform().ClearRequests();
  App.ClickText(LocalText("menuCopyShareLink"));
  ASSERT_TRUE(App.Until([&] { return FSlateClipboard::Paste() == App.Client().MakeShareLink(Record.DriveFileId, Name); }));
  EXPECT_EQ(Steps(App.Platform()),
            std::vector<std::string>{"POST /api/resources/" + std::to_string(Record.DriveFileId) + "/permissions"});

  App.ClickText(LocalText("captureDone"));
  EXPECT_FALSE(CardUp(App));
}

TEST(CaptureJourney, UploadProgressRoundsHalvesUpAndIgnoresAnEmptyTotal) {
  const struct {
    int64_t Sent, Total;
    bool bShown;
    int32_t Percent;
  } Cases[] = {{1, 3, true, 33}, {2, 3, true, 67}, {1, 200, true, 1}, {0, 5, true, 0}, {5, 5, true, 100}, {3, 0, false, 0}};
  for (const auto& C : Cases) {
    FLumivaleUploadShare Share;
    EXPECT_EQ(UploadShareOf(C.Sent, C.Total, Share), C.bShown) << C.Sent << "/" << C.Total;
    if (C.bShown) EXPECT_EQ(Share.Percent, C.Percent) << C.Sent << "/" << C.Total;
  }
}

TEST(CaptureJourney, SigningOutDuringAnUploadLeavesTheLateAnswersUnheard) {
  FAppHarness App;
  ToOpenModel(App, true, "Reading lamp");
  App.PressKey(PKey);
  ASSERT_TRUE(App.Until([&] { return CardUp(App); }, 60));
  App.Platform().HoldRequests("/api/drive/uploads/");
  FSlateClipboard::Copy("before");
  App.ClickText(LocalText("menuCopyShareLink"));
  ASSERT_TRUE(App.Until([&] { return App.Platform().CountHeld() == 1; }));
  EXPECT_TRUE(App.Mode().GetCaptureRecord().bUploading);
  EXPECT_FALSE(App.Mode().GetCaptureCard()->GetShareButton()->IsEnabled());
  App.Mode().SignOut();
  App.Platform().StopHolding();
  App.Advance(1.0);
  const FLumivaleCaptureRecord& Record = App.Mode().GetCaptureRecord();
  EXPECT_FALSE(Record.bUploading);
  EXPECT_EQ(Record.Status, LocalText("captureNotSignedIn"));
  EXPECT_EQ(FSlateClipboard::Paste(), "before");
  EXPECT_TRUE(App.Platform().RequestsTo("POST", "/api/resources/").empty());
}

TEST(CaptureJourney, RecordingShowsItsTimeAndGivesAFullHdVideo) {
  FAppHarness App;
  ToOpenModel(App, true, "Reading lamp", true);
  App.PressKey(RKey);
  ASSERT_TRUE(App.Mode().IsRecording());
  // The pill counts whole seconds; a slow frame may skip one, so any count past the start does.
  std::string Pill;
  const auto PillCounts = [&] {
    for (int Second = 1; Second < 60; ++Second) {
      char Text[8];
      std::snprintf(Text, sizeof Text, "0:%02d", Second);
      if (App.IsShown(Text)) Pill = Text;
    }
    return !Pill.empty();
  };
  ASSERT_TRUE(App.Until(PillCounts, 20)) << App.ShownTexts();
  App.PressKey(RKey);
  EXPECT_FALSE(App.Mode().IsRecording());
  EXPECT_FALSE(App.IsShown(Pill));
  ASSERT_TRUE(App.Until([&] { return CardUp(App); }, 30));
  const FLumivaleCaptureRecord& Record = App.Mode().GetCaptureRecord();
  EXPECT_TRUE(Record.bIsVideo);
  EXPECT_TRUE(App.IsShown(LocalText("captureSavedVideo")));
  EXPECT_EQ(std::filesystem::path(Record.FilePath).parent_path().string(), GetCaptureFolder(true));
  EXPECT_EQ(Probe(Record.FilePath), "h264,1920,1080,30/1");
}

TEST(CaptureJourney, SignedOutTheShareButtonStaysDisabled) {
  FAppHarness App;
  ToOpenModel(App, false, "demoCabin");
  App.PressKey(PKey);
  ASSERT_TRUE(App.Until([&] { return CardUp(App); }, 60)) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown(LocalText("captureNotSignedIn")));
  EXPECT_FALSE(App.Mode().GetCaptureCard()->GetShareButton()->IsEnabled());
  App.Platform().ClearRequests();
  App.ClickText(LocalText("menuCopyShareLink"));
  App.Advance(0.5);
  EXPECT_TRUE(App.Platform().RequestsTo("", "/api/drive").empty());
}

TEST(CaptureJourney, TheShotsPanelMovesThePersonAndTheTourStaysAtTheLastShot) {
  FAppHarness App;
  ToOpenModel(App, true, "Garden chair");
  App.Mode().ToggleShotsPanel();
  App.Frame();
  ASSERT_TRUE(App.Mode().IsShotsPanelOpen());
  const std::vector<FLumivaleShot> Shots = App.Mode().GetShots(false);
  ASSERT_EQ(Shots.size(), 4u);
  // Thumbnails are real pictures of the view from each shot.
  ASSERT_EQ(App.Mode().GetShotPictures().size(), 4u);
  EXPECT_EQ(App.Mode().GetShotPictures()[0]->GetSizeX(), 224);
  EXPECT_EQ(App.Mode().GetShotPictures()[0]->GetSizeY(), 126);

  ALumivalePerson* Person = GetPerson(&App.Mode());
  ASSERT_NE(Person, nullptr);
  App.ClickText(Shots[2].Name);
  App.Advance(3.5);
  EXPECT_LT((Person->GetEyeLocation() - Shots[2].Position).Size(), 1.0);

  App.ClickText(LocalText("shotsPlay"));
  ASSERT_TRUE(App.Mode().IsTourRunning());
  EXPECT_TRUE(App.IsShown(LocalText("barStop")));
  const std::vector<FLumivaleShot> Way = App.Mode().GetTourWay();
  ASSERT_EQ(Way.size(), 4u);
  // Each stop is reached and held for two seconds before the next: sample the eye while the tour
  // runs, twenty times a second.
  std::vector<size_t> Visited;
  bool bLeftStart = false;
  for (int Frame = 0; Frame < 20 * 40 && App.Mode().IsTourRunning(); ++Frame) {
    App.Frame(0.05f);
    bLeftStart = bLeftStart || (Person->GetEyeLocation() - Shots[2].Position).Size() > 1.0;
    for (size_t i = 0; i < Way.size() && bLeftStart; ++i)
      if ((Person->GetEyeLocation() - Way[i].Position).Size() < 1.0 && (Visited.empty() || Visited.back() != i))
        Visited.push_back(i);
  }
  EXPECT_FALSE(App.Mode().IsTourRunning());
  EXPECT_EQ(Visited, (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_LT((Person->GetEyeLocation() - Way.back().Position).Size(), 1.0);
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("shotsPlay")));
}

}  // namespace
