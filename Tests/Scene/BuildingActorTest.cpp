// The neighbouring building against the real test platform on loopback: what SetBuilding does
// for each kind of request, the cache folder after downloads, new versions, faults and hostile
// ids, and what stands in the world (parts, the entrance wall rebuilt, the marked plants).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "../Support/TestHome.h"
#include "Http/HttpManager.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/InstancedStaticMeshComponent.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleBuildingParts.h"
#include "Scene/LumivaleSurroundings.h"
#include "Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"
#include "TestPlatform.h"

namespace {

class BuildingActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start());
    Http = FHttpManager::Create([](std::function<void()> Task) { FGameThreadTasks::Post(std::move(Task)); });
    Client = NewObject<ULumivalePlatform>(nullptr);
    Client->SetHttp(Http);
    Client->SetServer(Server.GetBaseUrl());
    Outdoors = World.World.SpawnActor<ALumivaleSurroundings>();
    Building = World.World.SpawnActor<ALumivaleBuilding>();
    Building->SetPlatformAndSurroundings(Client.get(), Outdoors);
    Building->OnBuildingChanged.Add([this] { ++Events; });
  }
  void TearDown() override {
    Building->ClearBuilding();
    Server.StopHolding();
    Server.ReleaseHeld();
    FLumivaleSceneTasks::WaitForSceneTasks(30.0);
    World.Pump([] { return false; }, 0.05);
  }

  static FSurroundingsBuilding Request(const std::string& Id, const std::string& Version, float WidthCm = 120, float HeightCm = 100,
                                       const std::string& File = "") {
    return {Id, Version, File.empty() ? SampleBuildingPath("shopfront", Version) : File, WidthCm, HeightCm, true};
  }
  // Asks and steps frames until the building has settled (stood or failed) with one more event.
  bool Ask(const std::optional<FSurroundingsBuilding>& Wanted, const FBox& Box = Counter) {
    const int Before = Events;
    Building->SetBuilding(Wanted, Box, Server.GetBaseUrl());
    return World.Pump([&] { return Events > Before && !Building->IsLoading(); }, 30.0);
  }
  int Downloads() const { return static_cast<int>(Server.RequestsTo("GET", "/files/buildings/").size()); }
  std::string Folder() const { return Home.Path() + "/data/lumivale/Buildings"; }
  std::vector<std::string> Cached() const {
    std::vector<std::string> Names;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder(), Error)) Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  int MarkedPlants() const {
    int N = 0;
    for (const auto* P : Outdoors->GetMarkedPlants()) N += P->GetInstanceCount();
    return N;
  }

  static inline const FBox Counter{FVector(-30, -60, 0), FVector(30, 60, 100)};
  FTestHome Home;
  FTestPlatform Server;
  FSceneTestWorld World;
  std::shared_ptr<FHttpManager> Http;
  TObjectPtr<ULumivalePlatform> Client;
  ALumivaleSurroundings* Outdoors = nullptr;
  ALumivaleBuilding* Building = nullptr;
  int Events = 0;
};

TEST_F(BuildingActorTest, TheBuildingIsFetchedOnceAndStandsWithTheProductInItsEntrance) {
  Building->SetBuilding(Request("shopfront", "1"), Counter, Server.GetBaseUrl());
  EXPECT_TRUE(Building->IsLoading());
  EXPECT_FALSE(Building->BuildingPlotRect().bValid) << "no plot while loading";
  EXPECT_TRUE(Building->BuildingViewShots().empty());
  ASSERT_TRUE(World.Pump([&] { return Events == 1; }, 30.0));
  ASSERT_TRUE(Building->IsStood());
  EXPECT_EQ(Downloads(), 1);
  EXPECT_FALSE(Server.RequestsTo("GET", "/files/buildings/").front().HasHeader("authorization"));
  EXPECT_EQ(Cached(), std::vector<std::string>{"shopfront-1.glb"});

  // Placed so that the counter's front stands 10 cm behind the wall's outer face, centred.
  EXPECT_NEAR(Building->GetPlacement().Translation.X, -40, 1e-6);
  EXPECT_NEAR(Building->GetActorLocation().X, -40, 1e-6);
  ALumivaleBuildingParts* Parts = Building->GetParts();
  ASSERT_TRUE(Parts);
  EXPECT_NEAR(Parts->GetActorLocation().X, -40, 1e-6);
  // The file's own entrance wall is hidden; three pieces carry its material around the opening.
  UStaticMeshComponent* Wall = Parts->EntranceWall.Get();
  ASSERT_TRUE(Wall);
  EXPECT_FALSE(Wall->IsVisible());
  EXPECT_FALSE(Wall->IsCollisionEnabled());
  ASSERT_TRUE(Building->GetWallMaterial());
  EXPECT_EQ(Building->GetWallMaterial(), Wall->GetMaterial(0));
  UProceduralMeshComponent* Pieces = Building->GetPieces();
  ASSERT_TRUE(Pieces);
  EXPECT_EQ(Pieces->GetNumSections(), 3);
  EXPECT_EQ(Pieces->GetMaterial(2), Building->GetWallMaterial());

  // The plot and views follow the placement; the plants the file marks grow, the one three nodes
  // deep where its three transforms and the placement put it.
  const FPlanRect Plot = Building->BuildingPlotRect();
  EXPECT_TRUE(Plot.bValid);
  EXPECT_NEAR(Plot.MinX, -640, 1e-6);
  EXPECT_NEAR(Plot.MaxY, 700, 1e-6);
  const std::vector<FLumivaleShot> Views = Building->BuildingViewShots();
  ASSERT_EQ(Views.size(), 2u);
  EXPECT_EQ(Views[0].Name, "From the street");
  EXPECT_NEAR(Views[0].Position.X, -640, 1e-3);
  EXPECT_EQ(MarkedPlants(), 3);
  const std::vector<FPlantMarker>& Marks = Building->GetPlantMarkers();
  ASSERT_EQ(Marks.size(), 3u);
  EXPECT_EQ(Marks[2].Kind, "flowers");
  EXPECT_EQ(Marks[2].Shape, 3);
  const FVector Deep = Marks[2].Transform.GetLocation();
  EXPECT_NEAR(Deep.X, -300, 1e-3);
  EXPECT_NEAR(Deep.Y, 100, 1e-3);
  EXPECT_NEAR(Deep.Z, 5, 1e-3);

  // The same request for the same product: nothing happens.
  Building->SetBuilding(Request("shopfront", "1"), Counter, Server.GetBaseUrl());
  World.Pump([] { return false; }, 0.2);
  EXPECT_EQ(Events, 1);

  // Moved by less than a ten-thousandth of a centimetre: nothing; by 0.001 cm: placed anew.
  Building->SetBuilding(Request("shopfront", "1"), FBox(Counter.Min + FVector(0.00005, 0, 0), Counter.Max), Server.GetBaseUrl());
  EXPECT_EQ(Events, 1);
  Building->SetBuilding(Request("shopfront", "1"), FBox(Counter.Min + FVector(50.001, 0, 0), Counter.Max + FVector(50, 0, 0)), Server.GetBaseUrl());
  EXPECT_EQ(Events, 2);
  EXPECT_NEAR(Building->GetPlacement().Translation.X, 10.001, 1e-6);
  EXPECT_NEAR(Building->GetParts()->GetActorLocation().X, 10.001, 1e-6);

  // Cleared: everything made for it goes, without an event.
  Building->ClearBuilding();
  World.Pump([] { return false; }, 0.05);
  EXPECT_EQ(Events, 2);
  EXPECT_FALSE(Building->GetParts());
  EXPECT_EQ(Pieces->GetNumSections(), 0);
  EXPECT_EQ(MarkedPlants(), 0);

  // Asked again: from the cache, no download.
  ASSERT_TRUE(Ask(Request("shopfront", "1")));
  EXPECT_TRUE(Building->IsStood());
  EXPECT_EQ(Downloads(), 1);
}

TEST_F(BuildingActorTest, SetBuildingDecidesByWhatChanged) {
  // Each row asks for something after the row before; the expected failure, whether an event
  // came, whether it stands and how many downloads there were in all by then.
  struct FRow {
    const char* Name;
    std::optional<FSurroundingsBuilding> Wanted;
    EBuildingFailure Failure;
    bool bEvent, bStood;
    int Downloads;
  };
  const FRow Rows[] = {
      {"a fitting product", Request("shopfront", "1"), EBuildingFailure::None, true, true, 1},
      {"0.4 cm wider than the entrance still fits", Request("shopfront", "1", 160.4f), EBuildingFailure::None, true, true, 1},
      {"0.6 cm wider is refused", Request("shopfront", "1", 160.6f), EBuildingFailure::TooLarge, true, false, 1},
      {"the same refused request again", Request("shopfront", "1", 160.6f), EBuildingFailure::TooLarge, false, false, 1},
      {"a product without a height", Request("shopfront", "1", 100, 0), EBuildingFailure::TooLarge, true, false, 1},
      {"fitting again, read from the cache", Request("shopfront", "1"), EBuildingFailure::None, true, true, 1},
      {"no building", std::nullopt, EBuildingFailure::None, true, false, 1},
      {"no building again", std::nullopt, EBuildingFailure::None, false, false, 1},
      {"a file the platform does not have", Request("shopfront", "9"), EBuildingFailure::NotLoaded, true, false, 2},
      {"the same failed request again", Request("shopfront", "9"), EBuildingFailure::NotLoaded, false, false, 2},
      {"a file path with a space", Request("shopfront", "7", 120, 100, "/files/a b.glb"), EBuildingFailure::NotLoaded, true, false, 2},
      {"no building after a failure", std::nullopt, EBuildingFailure::None, true, false, 2},
      {"a newer version", Request("shopfront", "2"), EBuildingFailure::None, true, true, 3},
  };
  for (const FRow& Row : Rows) {
    const int Before = Events;
    Building->SetBuilding(Row.Wanted, Counter, Server.GetBaseUrl());
    World.Pump([&] { return !Building->IsLoading() && Events > Before; }, Row.bEvent ? 30.0 : 0.3);
    EXPECT_EQ(Building->GetFailure(), Row.Failure) << Row.Name;
    EXPECT_EQ(Events - Before, Row.bEvent ? 1 : 0) << Row.Name;
    EXPECT_EQ(Building->IsStood(), Row.bStood) << Row.Name;
    EXPECT_EQ(Downloads(), Row.Downloads) << Row.Name;
    EXPECT_EQ(Building->GetParts() != nullptr, Row.bStood) << Row.Name;
  }
  // The newer version replaced the older one in the cache.
  EXPECT_EQ(Cached(), std::vector<std::string>{"shopfront-2.glb"});
  EXPECT_EQ(Building->BuildingName(), "Corner shop (renovated)");
}

TEST_F(BuildingActorTest, FaultsLeaveNothingHalfWrittenAndACorruptFileIsFetchedAgain) {
  // The connection drops in the middle of the file.
  Server.AddFault(*FTestPlatform::BuildingFault(SampleBuildingPath("shopfront", "1"), "drop"));
  ASSERT_TRUE(Ask(Request("shopfront", "1")));
  EXPECT_EQ(Building->GetFailure(), EBuildingFailure::NotLoaded);
  EXPECT_TRUE(Cached().empty()) << "neither a part file nor a cached file";

  // A cached file that cannot be read is deleted; a changed request downloads it afresh.
  std::filesystem::create_directories(Folder());
  std::ofstream(Folder() + "/shopfront-1.glb") << "not a building";
  ASSERT_TRUE(Ask(Request("shopfront", "1", 100)));
  EXPECT_EQ(Building->GetFailure(), EBuildingFailure::NotLoaded);
  EXPECT_TRUE(Cached().empty());
  const int Before = Downloads();
  ASSERT_TRUE(Ask(Request("shopfront", "1", 110)));
  EXPECT_TRUE(Building->IsStood());
  EXPECT_EQ(Downloads(), Before + 1);

  // A file without valid facts is not loaded either.
  FGlbModel Plain;
  Plain.Name = "Plain box";
  Plain.Boxes = {{{0, 0, 0}, {1, 1, 1}}};
  Server.AddFile("/files/buildings/plain.glb", BuildGlb(Plain));
  ASSERT_TRUE(Ask(Request("plain", "1", 100, 100, "/files/buildings/plain.glb")));
  EXPECT_EQ(Building->GetFailure(), EBuildingFailure::NotLoaded);
}

TEST_F(BuildingActorTest, ClearingWhileItDownloadsCancelsAndAMovedProductIsPlacedWhereItNowIs) {
  Server.HoldRequests("/files/buildings/");
  Building->SetBuilding(Request("shopfront", "1"), Counter, Server.GetBaseUrl());
  ASSERT_TRUE(Server.WaitForHeld(1));
  Building->ClearBuilding();
  Server.ReleaseHeld();
  World.Pump([] { return false; }, 0.5);
  EXPECT_EQ(Events, 0);
  EXPECT_FALSE(Building->GetRequest());
  const std::vector<std::string> AfterClearing = Cached();
  EXPECT_EQ(std::count(AfterClearing.begin(), AfterClearing.end(), "shopfront-1.glb"), 0);

  // A part file left behind goes before the next download; the product moves meanwhile.
  std::filesystem::create_directories(Folder());
  std::ofstream(Folder() + "/shopfront-1.glb.part") << "left behind";
  Building->SetBuilding(Request("shopfront", "1"), Counter, Server.GetBaseUrl());
  ASSERT_TRUE(Server.WaitForHeld(1));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/shopfront-1.glb.part") && std::filesystem::file_size(Folder() + "/shopfront-1.glb.part") > 0);
  const FBox Moved(Counter.Min + FVector(0, 200, 0), Counter.Max + FVector(0, 200, 0));
  Building->SetBuilding(Request("shopfront", "1"), Moved, Server.GetBaseUrl());
  Server.StopHolding();
  Server.ReleaseHeld();
  ASSERT_TRUE(World.Pump([&] { return Building->IsStood(); }, 30.0));
  EXPECT_EQ(Events, 1);
  EXPECT_NEAR(Building->GetPlacement().Translation.Y, 200, 1e-6);
  EXPECT_EQ(Cached(), std::vector<std::string>{"shopfront-1.glb"});
}

TEST_F(BuildingActorTest, HostileIdsStayInsideTheFolderAndSimilarIdsLiveSideBySide) {
  const std::string File = SampleBuildingPath("shopfront", "1");
  for (const std::string& Id : {std::string("../x"), std::string("/etc/y"), std::string("a*"), std::string("a"), std::string("a-b")})
    ASSERT_TRUE(Ask(Request(Id, "1", 120, 100, File))) << Id;
  const int Before = Downloads();
  ASSERT_TRUE(Ask(Request(std::string(10000, 'z'), "1", 120, 100, File)));
  EXPECT_EQ(Building->GetFailure(), EBuildingFailure::NotLoaded) << "an over-long id";
  EXPECT_EQ(Downloads(), Before);
  // A newer "a" replaces only the older "a".
  ASSERT_TRUE(Ask(Request("a", "2", 120, 100, SampleBuildingPath("shopfront", "2"))));
  EXPECT_EQ(Cached(), (std::vector<std::string>{"%2E%2E%2Fx-1.glb", "%2Fetc%2Fy-1.glb", "a%2A-1.glb", "a%2Db-1.glb", "a-2.glb"}));
  // Nothing was written anywhere else in the home.
  std::set<std::string> Elsewhere;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Home.Path()))
    if (Entry.is_regular_file() && Entry.path().parent_path() != Folder() && Entry.path().string().find(".glb") != std::string::npos)
      Elsewhere.insert(Entry.path().string());
  EXPECT_TRUE(Elsewhere.empty()) << *Elsewhere.begin();
  EXPECT_FALSE(std::filesystem::exists("/etc/y-1.glb"));
}

}  // namespace
