#include <gtest/gtest.h>

#include <algorithm>

#include "AppHarness.h"
#include "Character/PlayerControlComponent.h"
#include "Console/ConsoleVariables.h"
#include "Loop/PlatformTime.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleBounceLight.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/PostProcessComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"
#include "World/Controller.h"

namespace {

// The sample organisation's sofa stands in its studio room.
const std::string RoomModel = "Lounge sofa \xE2\x80\x93 linen";

void OpenTheRoom(FAppHarness& App) {
  App.Start();
  App.SignIn();
  ASSERT_TRUE(App.Until([&] { return App.OnModels() && App.IsShown(RoomModel); }));
  App.ClickText(RoomModel);
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay() && !App.LoadingUp(); }, 20.0)) << App.Journal();
}

}  // namespace

TEST(RoomJourney, TheRoomOpensAroundAWalkingPersonAndTheLightLineGoesWhenTheFieldsAreBuilt) {
  FAppHarness App;
  OpenTheRoom(App);
  ALumivaleRoom* Room = App.Mode().GetRoom();
  ASSERT_NE(Room, nullptr);
  ASSERT_TRUE(Room->HasRoom());
  ALumivalePerson* Person = GetPerson(&App.Mode());
  ASSERT_NE(Person, nullptr);
  EXPECT_EQ(Person->GetMode(), ELumivaleMoveMode::Walk);
  EXPECT_TRUE(IsInsideRoom(Room->GetRoomBox(), Person->GetEyeLocation()));

  // Plants keep out of the room and its walls: its box grown by the walls is an obstacle that
  // widens the clear area.
  const ALumivaleSurroundings* Outdoors = App.Mode().GetSurroundings();
  ASSERT_NE(Outdoors, nullptr);
  const FRoomBox& Box = Room->GetRoomBox();
  const auto& Obstacles = Outdoors->GetObstacles();
  const auto Shell = std::find_if(Obstacles.begin(), Obstacles.end(), [](const FPlantObstacle& O) { return O.bWidensClearArea; });
  ASSERT_NE(Shell, Obstacles.end());
  EXPECT_TRUE(Shell->Rect.bValid);
  EXPECT_GT(Box.WallThickness, 0.0f);
  EXPECT_NEAR(Shell->Rect.MinX, Box.Min.X - Box.WallThickness, 0.01);
  EXPECT_NEAR(Shell->Rect.MaxY, Box.Max.Y + Box.WallThickness, 0.01);

  // The distance fields build on the pool; the overlay's line says so until they are in.
  ASSERT_TRUE(App.Until([&] { return !IsBounceLightPending() && !App.IsShown(LocalText("lightPreparing")); }, 30.0));

  // Flying out through the front wall cuts it away from the view; its shadow and collision stay.
  Person->SetMode(ELumivaleMoveMode::Fly);
  Person->SetActorLocation({-600, 0, 100});
  App.Frame();
  APlayerController* Player = App.Mode().GetWorld()->GetFirstPlayerController();
  std::vector<std::string> Hidden;
  for (const auto& Part : Player->HiddenPrimitiveComponents)
    if (Part.Get()) Hidden.push_back(Part.Get()->GetName());
  EXPECT_EQ(Hidden, std::vector<std::string>{"Front wall"});
  // Landing outside brings the person back in.
  Person->ToggleMode();
  App.Frame();
  EXPECT_TRUE(IsInsideRoom(Room->GetRoomBox(), Person->GetEyeLocation()));
}

TEST(RoomJourney, WhileTheFieldsBuildTheLineShowsAndQuittingEndsWithinTheWait) {
  FAppHarness App;
  // Fine fields take a while to build.
  ASSERT_TRUE(FConsoleVariables::Get().Set("r.DistanceFields.DefaultVoxelDensity", "4"));
  OpenTheRoom(App);
  ASSERT_TRUE(IsBounceLightPending());
  App.Frame();
  EXPECT_TRUE(App.IsShown(LocalText("lightPreparing")));
  const double Start = FPlatformTime::Seconds();
  App.Stop();
  EXPECT_LT(FPlatformTime::Seconds() - Start, 3.0);
  EXPECT_FALSE(IsBounceLightPending());
  FConsoleVariables::Get().ResetAll();
}

TEST(RoomJourney, InsideAClosedInRoomTheExposureStaysWithinOneStopOfTheMeteredLight) {
  FAppHarness App;
  App.UseHeadlessView(960, 540, true);
  OpenTheRoom(App);
  // The software renderer of the test machines draws the lit scene slowly; a tenth of the
  // size keeps the frames short.
  ASSERT_TRUE(FConsoleVariables::Get().Set("r.ScreenPercentage", "10"));
  ALumivaleRoom* Room = App.Mode().GetRoom();
  ALumivaleSurroundings* Surroundings = App.Mode().GetSurroundings();
  ALumivalePerson* Person = GetPerson(&App.Mode());
  ASSERT_TRUE(Room && Surroundings && Person && Surroundings->Exposure);
  const FPostProcessSettings& Range = Surroundings->Exposure->Settings;

  // Close to the plain side wall, facing it: the view is closed in by the room.
  Person->SetMode(ELumivaleMoveMode::Fly);
  Person->SetActorLocation(Person->GetActorLocation() + (FVector(0, 60, 165) - Person->GetEyeLocation()));
  UPlayerControlComponent::Get(App.Mode().GetWorld()->GetFirstPlayerController())->SetControlRotation({0, 90, 0});
  ASSERT_TRUE(App.Until([&] { return Room->IsIndoorsVerdict() && Room->GetMeteredEv(); })) << "no reading of the room's light";
  App.Advance(0.5);  // the view's own eye adaptation (6 EV/s) catches up with the narrowed range
  ASSERT_TRUE(Room->GetMeteredEv());
  const float Ev = *Room->GetMeteredEv();
  EXPECT_NEAR(Range.AutoExposureMinBrightness, std::max(Ev - 1, -5.0f), 0.011f);
  EXPECT_NEAR(Range.AutoExposureMaxBrightness, std::min(Ev + 1, 15.0f), 0.011f);
  const float Shown = FSceneViewport::Get()->GetViewState().GetExposureEv100();
  EXPECT_GE(Shown, Range.AutoExposureMinBrightness - 0.01f);
  EXPECT_LE(Shown, Range.AutoExposureMaxBrightness + 0.01f);

  // Outside the room the full range applies again.
  Person->SetActorLocation({-600, 0, 165});
  App.Frame();
  EXPECT_FALSE(Room->IsIndoorsVerdict());
  EXPECT_EQ(Range.AutoExposureMinBrightness, -5.0f);
  EXPECT_EQ(Range.AutoExposureMaxBrightness, 15.0f);
  FConsoleVariables::Get().ResetAll();
}
