// The sun and surroundings panels over a model from the test platform: the bar's sun button
// opens the sun panel, whose chevrons and slider turn the sun light as the sun's position at the
// model's place says; the surroundings panel changes the look, ground, pad and plants of the
// plot, and the room around an interior model; a followed change of the model keeps those
// choices, and its date and hour unless the new file brings another sun.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LightComponent.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/StaticMeshComponent.h"
#include "Screens/LumivaleSunPanel.h"
#include "Screens/LumivaleSurroundingsPanel.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Slider.h"
#include "SunPosition/SunPosition.h"
#include "Toolkit/LumivaleButton.h"
#include "Viewing/LumivalePerson.h"

namespace {

const std::string RoomModel = "Lounge sofa \xE2\x80\x93 linen";

void OpenModel(FAppHarness& App, const std::string& Title) {
  App.ToModelList(true);
  App.OpenFromList(Title);
  if (App.Mode().IsKeysPanelOpen()) App.Mode().ToggleKeysPanel();
  App.Frame();
}

// The widgets of that type painted inside the panel, in painting order.
template <class T>
std::vector<std::shared_ptr<T>> Inside(FAppHarness& App, const std::shared_ptr<SWidget>& Panel) {
  std::vector<std::shared_ptr<T>> Found;
  if (!Panel) return Found;
  const FSlateRect Area = Panel->GetCachedGeometry().GetAbsoluteRect();
  for (const auto& Widget : App.ShownOf<T>())
    if (Area.Contains(Widget->GetCachedGeometry().GetAbsoluteRect().GetCenter())) Found.push_back(Widget);
  return Found;
}

// Where the sun light shines from: elevation and azimuth (clockwise from north) in degrees.
struct FSky {
  double Elevation, Azimuth;
};

FSky SkyOfLight(const ALumivaleSurroundings& Outdoors) {
  const FVector ToSun = -Outdoors.Sun->GetForwardVector();
  const double Azimuth = std::atan2(ToSun.Y, ToSun.X) * 180.0 / 3.14159265358979;
  return {std::asin(ToSun.Z) * 180.0 / 3.14159265358979, Azimuth < 0 ? Azimuth + 360.0 : Azimuth};
}

// The solar position of the chair's place in Lisbon at that UTC time on 2026-07-15.
FSky SkyOverLisbon(int32_t Hours, int32_t Minutes) {
  FSunPositionData Position;
  USunPositionFunctionLibrary::GetSunPosition(38.7223f, -9.1393f, 0.0f, false, 2026, 7, 15, Hours, Minutes, 0, Position);
  return {Position.Elevation - 180.0, Position.Azimuth};
}

// Every scattered plant: its component's mesh and where it stands, at what size.
std::vector<std::string> Plants(const ALumivaleSurroundings& Outdoors) {
  std::vector<std::string> Out;
  for (const UHierarchicalInstancedStaticMeshComponent* Kind : Outdoors.GetPlants())
    for (const FTransform& At : Kind->GetInstances())
      Out.push_back(Kind->GetName() + " " + std::to_string(At.Translation.X) + " " + std::to_string(At.Translation.Y) + " " +
                    std::to_string(At.Scale3D.X));
  return Out;
}

TEST(SunAndSurroundingsPanelsJourney, TheSunPanelTurnsTheSunAsItsPositionAtThePlaceSays) {
  FAppHarness App;
  OpenModel(App, "Garden chair");
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleSurroundings* Outdoors = Mode.GetSurroundings();
  ASSERT_TRUE(Outdoors);

  App.ClickText(LocalText("menuSun"));
  ASSERT_TRUE(Mode.IsSunPanelOpen());
  const auto Panel = Mode.GetSunPanel();
  EXPECT_TRUE(App.IsShown("16:30")) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown("2026-07-15"));
  EXPECT_TRUE(App.IsShown("38.72\xC2\xB0, -9.14\xC2\xB0 \xC2\xB7 Europe/Lisbon"));

  // Time, then date: big back, back, forward, big forward each.
  const auto Chevrons = Inside<SLumivaleButton>(App, Panel);
  ASSERT_EQ(Chevrons.size(), 8u);
  const FSky Before = SkyOfLight(*Outdoors);
  App.Click(Chevrons[2]);
  EXPECT_TRUE(App.IsShown("16:45"));
  // Lisbon keeps summer time: 16:45 there is 15:45 UTC.
  const FSky After = SkyOfLight(*Outdoors), Expected = SkyOverLisbon(15, 45);
  EXPECT_NEAR(After.Elevation, Expected.Elevation, 0.01);
  EXPECT_NEAR(After.Azimuth, Expected.Azimuth, 0.01);
  EXPECT_LT(After.Elevation, Before.Elevation) << "the afternoon sun sinks";
  App.Click(Chevrons[3]);
  EXPECT_TRUE(App.IsShown("17:45"));
  EXPECT_NEAR(SkyOfLight(*Outdoors).Elevation, SkyOverLisbon(16, 45).Elevation, 0.01);

  // The slider's right end is midnight at the day's end: 24:00 shows as 00:00 on the same day.
  const auto Sliders = Inside<SSlider>(App, Panel);
  ASSERT_EQ(Sliders.size(), 1u);
  App.Drag(Sliders[0], 1.5);
  EXPECT_EQ(Mode.SunHour, 24.0);
  EXPECT_TRUE(App.IsShown("00:00"));
  EXPECT_TRUE(App.IsShown("2026-07-15"));
  // 23:45 plus a quarter of an hour stays at the day's end and keeps the date.
  App.Click(Chevrons[1]);
  EXPECT_TRUE(App.IsShown("23:45"));
  App.Click(Chevrons[2]);
  App.Click(Chevrons[2]);
  EXPECT_EQ(Mode.SunHour, 24.0);
  EXPECT_TRUE(App.IsShown("00:00"));
  EXPECT_TRUE(App.IsShown("2026-07-15"));

  // A month back, a day on.
  App.Click(Chevrons[4]);
  EXPECT_TRUE(App.IsShown("2026-06-15")) << App.ShownTexts();
  App.Click(Chevrons[6]);
  EXPECT_TRUE(App.IsShown("2026-06-16"));

  // The bar's button closes it again.
  App.ClickText(LocalText("menuSun"));
  EXPECT_FALSE(Mode.IsSunPanelOpen());
  EXPECT_EQ(Mode.GetSunPanel(), nullptr);
}

TEST(SunAndSurroundingsPanelsJourney, TheSurroundingsPanelChangesTheLookGroundPadAndPlants) {
  FAppHarness App;
  OpenModel(App, "Garden chair");
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleSurroundings* Outdoors = Mode.GetSurroundings();
  ASSERT_TRUE(Outdoors);
  App.ClickText(LocalText("menuSurroundings"));
  ASSERT_TRUE(Mode.IsSurroundingsPanelOpen());
  const auto Panel = Mode.GetSurroundingsPanel();
  // The chair has no room and names no building: its panel starts with the look.
  EXPECT_FALSE(App.IsShown(LocalText("surroundingsRoom")));
  EXPECT_FALSE(App.IsShown(LocalText("surroundingsBuilding")));
  EXPECT_EQ(Mode.CurrentLookIndex(), 0) << "the chair's garden";
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfaceGrass")));
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfacePaving")));
  const std::vector<std::string> Garden = Plants(*Outdoors);
  ASSERT_FALSE(Garden.empty());

  // The plants to none, and back: the same plants return. The slider applies once, a moment
  // after it rests.
  const auto Sliders = Inside<SSlider>(App, Panel);
  ASSERT_EQ(Sliders.size(), 2u);
  App.Drag(Sliders[0], -0.5);
  EXPECT_EQ(Mode.PlantsFactor, 0.0f);
  EXPECT_EQ(Plants(*Outdoors), Garden) << "not yet: the slider has only just let go";
  App.Advance(0.35);
  EXPECT_EQ(Outdoors->GetPlantCount(), 0);
  App.Drag(Sliders[0], 0.5);
  EXPECT_FLOAT_EQ(Mode.PlantsFactor, 1.0f);
  App.Advance(0.35);
  EXPECT_EQ(Plants(*Outdoors), Garden);
  // Less reach keeps fewer plants.
  App.Drag(Sliders[1], -0.5);
  EXPECT_FLOAT_EQ(Mode.ReachFactor, 0.5f);
  App.Advance(0.35);
  EXPECT_LT(Outdoors->GetPlantCount(), static_cast<int32_t>(Garden.size()));
  App.Drag(Sliders[1], 0.5);
  App.Advance(0.35);
  EXPECT_EQ(Plants(*Outdoors), Garden);

  // Another look brings its own ground and pad, or none.
  App.ClickText(LocalText("surroundingsLookForest"));
  EXPECT_EQ(Mode.CurrentLookIndex(), 2);
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfaceSoil"))) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfaceGravel")));
  App.ClickText(LocalText("surroundingsLookCourtyard"));
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfacePaving")));
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsPadNone")));
  EXPECT_EQ(Outdoors->Pad, nullptr);

  // Four looks, ground and pad in painting order: the ground's chevrons, then the pad's.
  const auto Buttons = Inside<SLumivaleButton>(App, Panel);
  ASSERT_EQ(Buttons.size(), 4u + 2u + 2u);
  const auto GroundBefore = Outdoors->Ground->GetMaterial(0);
  App.Click(Buttons[5]);
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfaceDecking"))) << "paving, then decking in the catalogue";
  EXPECT_NE(Outdoors->Ground->GetMaterial(0), GroundBefore);
  App.Click(Buttons[7]);
  EXPECT_NE(Outdoors->Pad, nullptr) << "from no pad one step on is the first pad surface";
  EXPECT_EQ(Mode.PadText(), LocalText("surroundingsSurfacePaving"));
  App.Click(Buttons[6]);
  EXPECT_EQ(Outdoors->Pad, nullptr);
  // A look chosen again drops the ground and pad chosen over it.
  App.ClickText(LocalText("surroundingsLookCourtyard"));
  EXPECT_EQ(Mode.GroundOverride, std::nullopt);
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsSurfacePaving")));
}

TEST(SunAndSurroundingsPanelsJourney, TheRoomOfAnInteriorGoesAndComesBackWithThePersonsBounds) {
  FAppHarness App;
  OpenModel(App, RoomModel);
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleRoom* Room = Mode.GetRoom();
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Room && Person);
  ASSERT_TRUE(Room->HasRoom());
  EXPECT_TRUE(Person->GetBounds().bEnabled);
  EXPECT_FALSE(Mode.HasSun());
  EXPECT_FALSE(App.IsShown(LocalText("menuSun"))) << "no sun button without sun settings";

  App.ClickText(LocalText("menuSurroundings"));
  ASSERT_TRUE(Mode.IsSurroundingsPanelOpen());
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsRoomOn"))) << App.ShownTexts();
  const auto Buttons = Inside<SLumivaleButton>(App, Mode.GetSurroundingsPanel());
  ASSERT_FALSE(Buttons.empty());
  App.Click(Buttons[1]);
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsRoomOff")));
  EXPECT_FALSE(Room->HasRoom());
  EXPECT_FALSE(Person->GetBounds().bEnabled) << "the person walks out freely";

  // Standing outside, the room switched on again takes the person back in.
  Person->SetActorLocation({-2000, 0, Person->GetActorLocation().Z});
  App.Click(Buttons[1]);
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsRoomOn")));
  EXPECT_TRUE(Room->HasRoom());
  EXPECT_TRUE(Person->GetBounds().bEnabled);
  EXPECT_TRUE(IsInsideRoom(Room->GetRoomBox(), Person->GetEyeLocation()));
}

TEST(SunAndSurroundingsPanelsJourney, TheBuildingSwitchedOffAndOnAgainFetchesNothingNew) {
  FAppHarness App;
  OpenModel(App, "Shop counter");
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleBuilding* Building = Mode.GetBuilding();
  ASSERT_TRUE(Building);
  ASSERT_TRUE(App.Until([&] { return Building->IsStood(); }, 30.0)) << App.Journal();
  App.ClickText(LocalText("menuSurroundings"));
  ASSERT_TRUE(Mode.IsSurroundingsPanelOpen());
  const std::string Name = Building->BuildingName();
  ASSERT_FALSE(Name.empty());
  EXPECT_TRUE(App.IsShown(Name)) << App.ShownTexts();
  EXPECT_FALSE(App.IsShown(LocalText("surroundingsPad"))) << "the building's plot has no pad";
  const size_t Fetched = App.Platform().RequestsTo("GET", "/files/buildings/").size();

  // Room (collapsed), building: its chevrons come first.
  const auto Buttons = Inside<SLumivaleButton>(App, Mode.GetSurroundingsPanel());
  ASSERT_GE(Buttons.size(), 2u);
  App.Click(Buttons[1]);
  EXPECT_FALSE(Building->GetRequest());
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsBuildingNone")));
  EXPECT_TRUE(App.IsShown(LocalText("surroundingsPad"))) << "without the building the pad row is back";

  App.Click(Buttons[1]);
  ASSERT_TRUE(App.Until([&] { return Building->IsStood() && !Mode.bAwaitingBuilding; }, 30.0)) << App.Journal();
  EXPECT_TRUE(App.IsShown(Name));
  EXPECT_EQ(App.Platform().RequestsTo("GET", "/files/buildings/").size(), Fetched) << "read from the cache";
}

TEST(SunAndSurroundingsPanelsJourney, AFollowedChangeKeepsTheChoicesAndTheHourUnlessItsSunDiffers) {
  FAppHarness App;
  OpenModel(App, "Garden chair");
  ALumivaleGameMode& Mode = App.Mode();
  const auto Version = [&] {
    const ALumivaleScene* Scene = Mode.GetScene();
    return Scene && Scene->Description.Follow ? Scene->Description.Follow->Version : std::string();
  };
  Mode.OnLookChosen(1);
  Mode.PlantsFactor = 0.5f;
  Mode.ScheduleSurroundingsApply();
  Mode.SunHour = 9.0;
  Mode.StepSunDate(3, 0);
  App.Advance(0.35);

  // The same sun: the person's date, hour and choices stay.
  App.Platform().SetModelVersion("101", "2");
  ASSERT_TRUE(App.Until([&] { return Version() == "2"; }, 20.0)) << App.Journal();
  EXPECT_EQ(Mode.SunHour, 9.0);
  EXPECT_EQ(Mode.SunDateText(), "2026-07-18");
  EXPECT_EQ(Mode.LookOverride, std::optional<std::string>("meadow"));
  EXPECT_EQ(Mode.PlantsFactor, 0.5f);
  EXPECT_EQ(Mode.CurrentLookIndex(), 1);

  // Another sun: its date and hour come with it; the surroundings choices still stay.
  App.Platform().SetModelExtra("101", "korvix_sun", R"({"latitude": 38.7223, "longitude": -9.1393, "timeZone": "Europe/Lisbon",
      "utcOffsets": [{"fromUtc": "2026-01-01T00:00:00Z", "minutes": 0}], "date": "2026-12-21", "hour": 11.0})");
  App.Platform().SetModelVersion("101", "3");
  ASSERT_TRUE(App.Until([&] { return Version() == "3"; }, 20.0)) << App.Journal();
  EXPECT_EQ(Mode.SunHour, 11.0);
  EXPECT_EQ(Mode.SunDateText(), "2026-12-21");
  EXPECT_EQ(Mode.LookOverride, std::optional<std::string>("meadow"));
  EXPECT_EQ(Mode.PlantsFactor, 0.5f);
  EXPECT_NEAR(-Mode.GetSurroundings()->Sun->GetForwardVector().Dot(Mode.CurrentSunDirection()), 1.0, 1e-6);
}

}  // namespace
