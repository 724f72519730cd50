// A model whose surroundings name a neighbouring building, end to end against the test
// platform: the building is fetched, stands with the product in its entrance and gives the plot
// and the start view; a second opening reads it from the cache; a newer version replaces the
// cached file; a product too large for the entrance is told and the model still opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppHarness.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleBuildingParts.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/ProceduralMeshComponent.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivalePerson.h"

namespace {

std::vector<std::string> CachedBuildings(FAppHarness& App) {
  std::vector<std::string> Names;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(App.Home().Path() + "/data/lumivale/Buildings", Error))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Stood, refused or failed; the flows hear of it within the same call.
bool BuildingSettled(FAppHarness& App) {
  const ALumivaleBuilding* Building = App.Mode().GetBuilding();
  return Building && Building->GetRequest() && !Building->IsLoading();
}

TEST(BuildingJourney, TheCounterStandsInTheShopsEntranceAndTheCacheServesItAgain) {
  FAppHarness App;
  App.ToModelList(true);
  App.OpenFromList("Shop counter");
  ASSERT_TRUE(App.Until([&] { return BuildingSettled(App); }, 30.0));
  ALumivaleGameMode& Mode = App.Mode();
  ALumivaleBuilding* Building = Mode.GetBuilding();
  ASSERT_TRUE(Building->IsStood());
  EXPECT_NE(App.Journal().find("A surroundings building stood: "), std::string::npos);
  EXPECT_NE(App.Journal().find("Shown: " + LocalText("surroundingsBuildingLoading")), std::string::npos);
  EXPECT_EQ(App.Platform().RequestsTo("GET", "/files/buildings/shopfront-1.glb").size(), 1u);

  // The counter's front (its -x face) stands 10 cm behind the shop's wall face, centred across.
  FVector Centre, HalfSize;
  ASSERT_TRUE(Mode.GetScene()->PlacedBounds(Centre, HalfSize));
  EXPECT_NEAR(Building->GetActorLocation().X, Centre.X - HalfSize.X - 10, 0.01);
  EXPECT_NEAR(Building->GetActorLocation().Y, Centre.Y, 0.01);
  EXPECT_EQ(Building->GetPieces()->GetNumSections(), 3) << "jambs and lintel around the counter";
  // The plot is the building's, no pad is laid, the marked plants grow.
  ALumivaleSurroundings* Outdoors = Mode.GetSurroundings();
  EXPECT_EQ(Outdoors->Pad, nullptr);
  EXPECT_FALSE(Outdoors->GetMarkedPlants().empty());
  // With no shots of its own, the person starts at the building's first view.
  ALumivalePerson* Person = GetPerson(&Mode);
  ASSERT_TRUE(Person);
  const FLumivaleShot Street = Building->BuildingViewShots().front();
  EXPECT_NEAR(Person->GetActorLocation().X, Street.Position.X, 1.0);
  EXPECT_NEAR(Person->GetActorLocation().Y, Street.Position.Y, 1.0);

  // Closed and opened again: the building comes from the cache.
  Mode.CloseModel();
  EXPECT_FALSE(Building->GetRequest());
  EXPECT_TRUE(Outdoors->GetMarkedPlants().empty());
  ASSERT_TRUE(App.Until([&] { return App.IsShown("Shop counter"); }));
  App.OpenFromList("Shop counter");
  ASSERT_TRUE(App.Until([&] { return BuildingSettled(App); }, 30.0));
  EXPECT_TRUE(Building->IsStood());
  EXPECT_EQ(App.Platform().RequestsTo("GET", "/files/buildings/").size(), 1u);

  // The model now names the building's newer version: it is downloaded and replaces the old file.
  App.Platform().SetBuildingRequest("104", SampleBuildingRequestJson("shopfront", "2", 1200, 1000));
  Mode.CloseModel();
  ASSERT_TRUE(App.Until([&] { return App.IsShown("Shop counter"); }));
  App.OpenFromList("Shop counter");
  ASSERT_TRUE(App.Until([&] { return BuildingSettled(App) && Building->GetRequest()->Version == "2"; }, 30.0));
  EXPECT_TRUE(Building->IsStood());
  EXPECT_EQ(App.Platform().RequestsTo("GET", "/files/buildings/shopfront-2.glb").size(), 1u);
  EXPECT_EQ(CachedBuildings(App), std::vector<std::string>{"shopfront-2.glb"});
}

TEST(BuildingJourney, AProductTooLargeForTheEntranceIsToldAndTheModelStillOpens) {
  FAppHarness App;
  App.ToModelList(true);
  App.Platform().SetBuildingRequest("104", SampleBuildingRequestJson("kiosk", "1", 1200, 1000));
  App.OpenFromList("Shop counter");
  ASSERT_TRUE(App.Until([&] { return BuildingSettled(App); }, 30.0));
  const ALumivaleBuilding* Building = App.Mode().GetBuilding();
  EXPECT_EQ(Building->GetFailure(), EBuildingFailure::TooLarge);
  EXPECT_FALSE(Building->GetParts());
  EXPECT_TRUE(App.OnOverlay());
  EXPECT_NE(App.Journal().find("Shown: " + LocalText("surroundingsBuildingTooLarge")), std::string::npos);
  // Without the building the model's own plot and pad rules hold.
  EXPECT_FALSE(App.Mode().BuildingPlot().bValid);
}

TEST(BuildingJourney, ABuildingThatCannotBeFetchedIsToldAndTheDemoStandsInItsKioskSignedOut) {
  FAppHarness App;
  App.ToModelList(false);
  App.Platform().AddFault(StatusFault("GET", "/files/buildings/kiosk-1.glb", 404));
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("demoStall")); }));
  App.ClickText(LocalText("demoStall"));
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay() && BuildingSettled(App); }, 30.0));
  EXPECT_EQ(App.Mode().GetBuilding()->GetFailure(), EBuildingFailure::NotLoaded);
  EXPECT_NE(App.Journal().find("Shown: " + LocalText("surroundingsBuildingNotLoaded")), std::string::npos);

  // Back to the demos and in again: the failed building is asked for afresh and now stands,
  // turned round, since the stall stands with its back to the kiosk.
  App.Mode().CloseModel();
  ASSERT_TRUE(App.Until([&] { return App.IsShown(LocalText("demoStall")); }));
  App.ClickText(LocalText("demoStall"));
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay() && BuildingSettled(App); }, 30.0));
  const ALumivaleBuilding* Building = App.Mode().GetBuilding();
  ASSERT_TRUE(Building->IsStood());
  EXPECT_EQ(Building->BuildingName(), "Kiosk");
  EXPECT_NEAR(std::abs(Building->GetActorRotation().Yaw), 180.0, 1e-6);
}

}  // namespace
