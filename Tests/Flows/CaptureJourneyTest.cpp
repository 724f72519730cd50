// Pictures, videos and sharing from the interface, and the shots panel with its tour: the whole
// application over a headless view against the test platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AppHarness.h"
#include "Image/ImageDecoder.h"
#include "Platform/LumivalePlatform.h"
#include "Character/PlayerControlComponent.h"
#include "Render/SceneCapture.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleCaptureCard.h"
#include "Screens/LumivaleShotsPanel.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Clipboard.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCaptureFilePath.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

constexpr int32_t PKey = 'p';
constexpr int32_t RKey = 'r';

// Signed out, Tile is the key of a demo's word (the string tables are read at the start). The
// window is wide enough for every tile of the list to be on screen. A video is made of the frames
// drawn, so recording journeys draw the world every frame. Journeys that draw pick the lamp, which
// stands on the plain ground (the quickest scene for a software renderer), or the cabin, the demo
// with the fewest plants near the eye.
void ToOpenModel(FAppHarness& App, bool bSignedIn, const std::string& Tile, bool bDrawWorldEachFrame = false) {
  App.UseHeadlessView(1280, 720, bDrawWorldEachFrame);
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
    if (C.bShown) {
      EXPECT_EQ(Share.Percent, C.Percent) << C.Sent << "/" << C.Total;
    }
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
  // The pill counts whole seconds of the clock and is refreshed on the game's timer; a slow frame
  // may skip a second, so any count past the start does. Quarter-second frames keep the drawing
  // of the frames from holding the game's time back.
  std::string Pill;
  const auto PillCounts = [&] {
    for (int Second = 1; Second < 60; ++Second) {
      char Text[8];
      std::snprintf(Text, sizeof Text, "0:%02d", Second);
      if (App.IsShown(Text)) Pill = Text;
    }
    return !Pill.empty();
  };
  ASSERT_TRUE(App.Until(PillCounts, 60, 0.25f)) << App.ShownTexts();
  App.PressKey(RKey);
  EXPECT_FALSE(App.Mode().IsRecording());
  EXPECT_FALSE(App.IsShown(Pill));
  ASSERT_TRUE(App.Until([&] { return CardUp(App); }, 30));
  const FLumivaleCaptureRecord& Record = App.Mode().GetCaptureRecord();
  EXPECT_TRUE(Record.bIsVideo);
  EXPECT_TRUE(App.IsShown(LocalText("captureSavedVideo")));
  EXPECT_EQ(std::filesystem::path(Record.FilePath).parent_path().string(), GetCaptureFolder(true));
  // Frames carry the times they were taken at: a slow software renderer gives fewer than 30 a
  // second, never more.
  const std::string Stream = Probe(Record.FilePath);
  EXPECT_EQ(Stream.substr(0, Stream.rfind(',')), "h264,1920,1080");
  int Frames = 0, Seconds = 0;
  ASSERT_EQ(std::sscanf(Stream.c_str() + Stream.rfind(',') + 1, "%d/%d", &Frames, &Seconds), 2) << Stream;
  EXPECT_TRUE(Seconds > 0 && Frames > 0 && Frames <= 30 * Seconds) << Stream;
}

// An update that becomes required ends the session's work: a running recording is not lost with
// it but saved as a whole video.
TEST(CaptureJourney, ARecordingRunningWhenAnUpdateBecomesRequiredIsSaved) {
  FAppHarness App;
  ToOpenModel(App, true, "Reading lamp", true);
  App.PressKey(RKey);
  ASSERT_TRUE(App.Mode().IsRecording());
  for (int Frame = 0; Frame < 4; ++Frame) App.Frame(0.25f);
  App.Mode().EnterUpdateRequired("https://example.org/get");
  EXPECT_FALSE(App.Mode().IsRecording());
  ASSERT_TRUE(App.Until([&] {
    const FLumivaleCaptureRecord& Record = App.Mode().GetCaptureRecord();
    return Record.bIsVideo && !Record.FilePath.empty() && std::filesystem::exists(Record.FilePath);
  }, 30));
  const std::string Stream = Probe(App.Mode().GetCaptureRecord().FilePath);
  EXPECT_EQ(Stream.substr(0, Stream.rfind(',')), "h264,1920,1080");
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

// The sample organisation's sofa stands in its studio room (inner plan x -200..200, y -150..150,
// ceiling at 260 cm, the front wall at x -220..-200); its drive id is 102.
const std::string RoomModel = "Lounge sofa \xE2\x80\x93 linen";

TEST(CaptureJourney, ARoomsShotsStandInsideWithTheScenesFstopAndTheAboveViewLooksDown) {
  FAppHarness App;
  App.Platform().SetSceneExtra("102", "korvix_camera", R"({"scene": {"fov": 40, "fstop": 5.6}})");
  ToOpenModel(App, true, RoomModel);
  const ALumivaleRoom* Room = App.Mode().GetRoom();
  ASSERT_TRUE(Room && Room->HasRoom());
  const std::vector<FLumivaleShot> Shots = App.Mode().GetShots(false);
  ASSERT_EQ(Shots.size(), 4u);
  const char* Keys[] = {"shotCorner", "shotFront", "shotSide", "shotAbove"};
  for (size_t i = 0; i < Shots.size(); ++i) {
    EXPECT_EQ(Shots[i].Name, LocalText(Keys[i]));
    // The room's views keep their own angle and take the scene's f-stop.
    EXPECT_EQ(Shots[i].Look, (FCameraSettings{std::nullopt, 5.6f})) << Keys[i];
    EXPECT_EQ(IsInsideRoom(Room->GetRoomBox(), Shots[i].Position), i < 3) << Keys[i];
  }
  EXPECT_GT(Shots[3].Position.Z, Room->GetRoomBox().Ceiling);
  EXPECT_LT(Shots[3].Rotation.Pitch, -80);

  // The panel shows them and moves the person into the room's front view.
  App.Mode().ToggleShotsPanel();
  App.Frame();
  ASSERT_EQ(App.Mode().GetShotPictures().size(), 4u);
  App.ClickText(Shots[1].Name);
  App.Advance(3.5);
  EXPECT_LT((GetPerson(&App.Mode())->GetEyeLocation() - Shots[1].Position).Size(), 1.0);
}

TEST(CaptureJourney, AMixedTourCirclesAtItsOutsideShotAndJumpsThroughTheWallInBlack) {
  FAppHarness App;
  // Maker points: y up, millimetres; world x is -z, world y is x. In world centimetres: the window
  // seat (-150, -100, 160) and the sofa side (0, 100, 160) lie inside, the garden (-550, 0, 170)
  // and the street (-550, 400, 170) outside the front wall; all look at the sofa.
  App.Platform().SetSceneExtra("102", "korvix_shots", R"([
      {"name": "Window seat", "position": [-1000, 1600, 1500], "target": [0, 400, -1500], "inside": true},
      {"name": "Garden", "position": [0, 1700, 5500], "target": [0, 400, -1500]},
      {"name": "By the sofa", "position": [1000, 1600, 0], "target": [0, 400, -1500], "inside": true},
      {"name": "Street", "position": [4000, 1700, 5500], "target": [0, 400, -1500]}])");
  App.ToModelList();
  App.OpenFromList(RoomModel);
  if (App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  const ALumivaleRoom* Room = App.Mode().GetRoom();
  ASSERT_TRUE(Room && Room->HasRoom());
  FVector Centre, HalfSize;
  ASSERT_TRUE(App.Mode().GetScene()->PlacedBounds(Centre, HalfSize));

  App.Mode().PlayShots(false);
  ASSERT_TRUE(App.Mode().IsTourRunning());
  // The first outside shot, then every inside one.
  std::vector<std::string> Names;
  for (const FLumivaleShot& Shot : App.Mode().GetTourWay()) Names.push_back(Shot.Name);
  ASSERT_EQ(Names, (std::vector<std::string>{"Garden", "Window seat", "By the sofa"}));
  const FVector Garden = App.Mode().GetTourWay()[0].Position, Seat = App.Mode().GetTourWay()[1].Position,
                Sofa = App.Mode().GetTourWay()[2].Position;

  const FPlayerCameraManager& Camera = UPlayerControlComponent::Get(App.Mode().GetWorld()->GetFirstPlayerController())->PlayerCameraManager;
  const ALumivalePerson* Person = GetPerson(&App.Mode());
  const auto Near = [](const FVector& A, const FVector& B) { return (A - B).Size() < 1.0; };
  // Phases: to the garden, there (circling), to the window seat, to the sofa side.
  int Phase = 0;
  bool bFarSide = false, bBlackBeforeSeat = false, bBlackToSofa = false, bFlewToSofa = false;
  FVector FirstOutside, FirstInsideAfterGarden;
  bool bOutsideSeen = false, bInsideSeen = false;
  for (int Frame = 0; Frame < 20 * 60 && App.Mode().IsTourRunning(); ++Frame) {
    App.Frame(0.05f);
    const FVector Eye = Person->GetEyeLocation();
    const bool bInside = IsInsideRoom(Room->GetRoomBox(), Eye);
    if (Phase == 0) {
      if (!bInside && !bOutsideSeen) bOutsideSeen = true, FirstOutside = Eye;
      if (Near(Eye, Garden)) Phase = 1;
    } else if (Phase == 1) {
      const FVector2D Out(Eye.X - Centre.X, Eye.Y - Centre.Y), Start(Garden.X - Centre.X, Garden.Y - Centre.Y);
      bFarSide = bFarSide || Out.X * Start.X + Out.Y * Start.Y < 0;
      bBlackBeforeSeat = bBlackBeforeSeat || Camera.GetFadeAmount() > 0.99f;
      if (bInside && !bInsideSeen) bInsideSeen = true, FirstInsideAfterGarden = Eye;
      if (Near(Eye, Seat)) Phase = 2;
    } else if (Phase == 2) {
      // The fade back in after the jump runs while the eye waits at the seat.
      const bool bInFlight = (Eye - Seat).Size() > 10 && (Eye - Sofa).Size() > 10;
      bFlewToSofa = bFlewToSofa || bInFlight;
      bBlackToSofa = bBlackToSofa || (bInFlight && Camera.GetFadeAmount() > 0.01f);
      if (Near(Eye, Sofa)) Phase = 3;
    }
  }
  EXPECT_EQ(Phase, 3);
  EXPECT_FALSE(App.Mode().IsTourRunning());
  // Out of the room and back in, the walls block the way: the eye appears at the shot itself.
  ASSERT_TRUE(bOutsideSeen);
  EXPECT_TRUE(Near(FirstOutside, Garden)) << FirstOutside.X << "," << FirstOutside.Y << "," << FirstOutside.Z;
  EXPECT_TRUE(bFarSide) << "no circle around the model at the outside shot";
  EXPECT_TRUE(bBlackBeforeSeat);
  ASSERT_TRUE(bInsideSeen);
  EXPECT_TRUE(Near(FirstInsideAfterGarden, Seat));
  // Inside the room the way is free: a flight, without black.
  EXPECT_TRUE(bFlewToSofa);
  EXPECT_FALSE(bBlackToSofa);
  EXPECT_TRUE(Near(Person->GetEyeLocation(), Sofa));
}

}  // namespace
